// The node card: the node in use, quick connect's automatic choice, the status line, the flag and the tap.

#include "views/dashboard/dashboard_fixture.h"

#include "dashboard/node_selection_card.h"
#include "proxies/node_list_rules.h"
#include "support/accessibility_events.h"
#include "widgets/cards/tavo_card.h"

#include <QAccessible>

namespace velyn::test {
namespace {

// The card gets a callback that counts instead of opening a selector, so a test can tell how often
// it was asked for. `nodeLine` and `statusLine` read through `card`, so `showCard` has to run
// before them.
class NodeSelectionCardTest : public DashboardTest {
protected:
    NodeSelectionCard* showCard() {
        card = show(new NodeSelectionCard(actions, [this](QWidget&) { ++selectorsOpened; }));
        return card;
    }
    QString nodeLine() const { return card->text().nodeLine; }
    QString statusLine() const { return card->text().statusLine; }

    NodeSelectionCard* card = nullptr;
    int selectorsOpened = 0;
};

TEST_F(NodeSelectionCardTest, TheNodeInUseFollowsTheGlobalGroupThenTheFirstVisibleGroup) {
    using Selections = OrderedMap<QString, QString>;
    struct Case {
        const char* what;
        QList<Group> groups;
        Selections selections;
        std::optional<QString> expected;
    };
    // `GLOBAL` comes first wherever it stands in the list, then the first visible group that has a
    // choice. Within a group the saved selection beats the current member: with "Tokyo" saved and
    // "X" current, the answer is "Tokyo". Without a selection the member is used, and a group with
    // neither is passed over.
    const Case cases[] = {
        {"GLOBAL's selection wins",
         {group("Proxy", "B"), group("GLOBAL", "X")},
         Selections{{"GLOBAL", "Tokyo"}, {"Proxy", "Osaka"}},
         QStringLiteral("Tokyo")},
        {"GLOBAL's current member",
         {group("Proxy", "B"), group("GLOBAL", "X")},
         Selections{},
         QStringLiteral("X")},
        {"an empty GLOBAL is passed over",
         {group("GLOBAL"), group("Proxy", "B")},
         Selections{{"Proxy", "Osaka"}},
         QStringLiteral("Osaka")},
        {"hidden groups are passed over",
         {group("Hidden", "H", true), group("Proxy", "B")},
         Selections{},
         QStringLiteral("B")},
        {"a group without choice is passed over",
         {group("Empty"), group("Proxy", "B")},
         Selections{},
         QStringLiteral("B")},
        {"a selected group is named as it is",
         {group("Proxy")},
         Selections{{"Proxy", "Auto-Group"}},
         QStringLiteral("Auto-Group")},
        {"no groups", {}, Selections{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveCurrentNode(c.groups, c.selections), c.expected) << c.what;
}

TEST_F(NodeSelectionCardTest, TheNodeLineShowsTheAutomaticChoice) {
    showCard();
    // Quick connect is on from the start and no node is known, so a general phrase stands where
    // the name would be.
    EXPECT_EQ(nodeLine(), QStringLiteral("⚡ Auto · fastest node"));
    actions->autoChoice.setState(false);
    EXPECT_EQ(nodeLine(), QStringLiteral("No node selected"));

    // Both calls are needed: a saved selection counts through its group, and without groups there
    // is no node in use. The group's own member "x" loses to the selection.
    setProfile({{QStringLiteral("Proxy"), QStringLiteral("香港 01")}});
    setGroups({group("Proxy", "x")});
    EXPECT_EQ(nodeLine(), QStringLiteral("香港 01"));
    EXPECT_EQ(card->selectedNodeName(), QStringLiteral("香港 01"));
    actions->autoChoice.setState(true);
    // The automatic choice now names the node in use instead of the general phrase.
    EXPECT_EQ(nodeLine(), QStringLiteral("⚡ Auto · 香港 01"));
}

TEST_F(NodeSelectionCardTest, TheStatusLineFollowsTheConnection) {
    struct Case {
        const char* what;
        bool started;
        CoreStatus core;
        bool detecting;
        std::optional<IpInfo> ip;
        const char* text;
        QRgb color;
    };
    // The rows run in order of precedence: stopped, core connecting, detecting, no address,
    // address. The first holds an address that must not show while stopped, and the second is
    // detecting as well, yet "Connecting..." wins.
    const Case cases[] = {
        {"stopped, an old address known", false, CoreStatus::connected, false, ip(), "Tap to select node",
         0xFF667085},
        {"core connecting while detecting", true, CoreStatus::connecting, true, std::nullopt, "Connecting...",
         0xFFD18B2A},
        {"detecting", true, CoreStatus::connected, true, std::nullopt, "Detecting IP...", 0xFFD18B2A},
        {"no address", true, CoreStatus::connected, false, std::nullopt, "Detection timeout", 0xFFB54B3E},
        {"an address", true, CoreStatus::connected, false, ip(QStringLiteral("198.51.100.4")), "198.51.100.4",
         0xFF34C759},
    };
    showCard();
    for (const Case& c : cases) {
        setStarted(c.started);
        setCore(c.core);
        setDetection(c.detecting, c.ip);
        EXPECT_EQ(statusLine(), QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(card->text().statusColor.rgba(), c.color) << c.what;
        // The flag needs both a run and an address, so the first row has an address but no flag.
        EXPECT_EQ(card->text().flag.has_value(), c.started && c.ip.has_value()) << c.what;
    }

    // A pick shows over any state and gives way to it when done.
    actions->picking.setState(true);
    EXPECT_EQ(statusLine(), QStringLiteral("Finding the fastest node…"));
    EXPECT_EQ(card->text().statusColor.rgba(), 0xFFD18B2Au);
    actions->picking.setState(false);
    EXPECT_EQ(statusLine(), QStringLiteral("198.51.100.4"));
}

TEST_F(NodeSelectionCardTest, TheStatusLineCarriesTheFlagOfTheAddressCountry) {
    showCard();
    setStarted(true);
    setCore(CoreStatus::connected);
    // The country code is given in lower case, and the flag must come out the same.
    setDetection(false, ip(QStringLiteral("203.0.113.7"), QStringLiteral("jp")));
    EXPECT_EQ(card->text().flag, QStringLiteral("🇯🇵"));
}

TEST_F(NodeSelectionCardTest, ATapAnywhereOnTheCardOrAKeyOpensTheNodeSelector) {
    showCard();
    click(card->card());
    EXPECT_EQ(selectorsOpened, 1);
    // This point lies 4 pixels inside the panel's top left corner, to show that the tap is not
    // tied to one part of the card.
    QTest::mouseClick(card->card(), Qt::LeftButton, Qt::NoModifier,
                      card->card()->panelRect().topLeft() + QPoint(4, 4));
    EXPECT_EQ(selectorsOpened, 2);
    // The keyboard's way to the selector: the card is a Tab stop that Return or Space opens.
    EXPECT_TRUE(card->card()->focusPolicy() & Qt::TabFocus);
    // `keyClick` sends the key straight to the widget whether or not Tab can reach it, which is
    // why the focus policy is checked separately.
    QTest::keyClick(card->card(), Qt::Key_Return);
    QTest::keyClick(card->card(), Qt::Key_Space);
    // Two clicks and two keys, each opening the selector once.
    EXPECT_EQ(selectorsOpened, 4);
}

// A screen reader's user hears whether a choice is in force, as a sighted one reads it off the node line:
// the card is a button that opens the selector, selectable, selected while a node is in use or quick
// connect chooses; each change of that, and of the node, is told.
TEST_F(NodeSelectionCardTest, TheCardTellsAssistiveTechnologyWhetherAChoiceIsInForce) {
    // The log is made before the card, and is cleared before each change so that it holds that
    // change's events.
    velyn::testing::AccessibilityEventLog told;
    showCard();
    // Qt owns this interface, so the test does not delete it. Its state and name are asked for
    // anew after every change.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(card->card());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_TRUE(face->state().selectable);
    EXPECT_TRUE(face->state().selected) << "the automatic choice is in force";

    told.clear();
    // With quick connect off and no node in use, nothing is chosen: the card stays selectable but
    // is no longer selected.
    actions->autoChoice.setState(false);
    EXPECT_EQ(nodeLine(), QStringLiteral("No node selected"));
    EXPECT_TRUE(face->state().selectable);
    EXPECT_FALSE(face->state().selected);
    EXPECT_TRUE(told.toldChoiceChange(card->card()));
    EXPECT_TRUE(face->text(QAccessible::Name).contains(QStringLiteral("No node selected")));

    told.clear();
    setProfile({{QStringLiteral("Proxy"), QStringLiteral("香港 01")}});
    setGroups({group("Proxy", "x")});
    // Quick connect is still off, so the selection now comes from the node in use.
    EXPECT_TRUE(face->state().selected);
    EXPECT_TRUE(told.toldChoiceChange(card->card()));
    EXPECT_TRUE(told.told(QAccessible::NameChanged, card->card()));
    EXPECT_TRUE(face->text(QAccessible::Name).contains(QStringLiteral("香港 01")));

    // Another node: still chosen, a new name.
    told.clear();
    setProfile({{QStringLiteral("Proxy"), QStringLiteral("東京 02")}});
    EXPECT_TRUE(face->state().selected);
    // The card was selected before and after, so a choice event here would announce a change that
    // did not happen.
    EXPECT_FALSE(told.toldChoiceChange(card->card()));
    EXPECT_TRUE(told.told(QAccessible::NameChanged, card->card()));
}

TEST_F(NodeSelectionCardTest, ALongOrMarkedUpNodeNameStaysOnOneLine) {
    // The tags must stay in the name as plain characters, and the 300 letters without a space make
    // it far longer than a usual name.
    const QString name = QStringLiteral("<b>香港</b> ") + QString(300, QLatin1Char('x'));
    setProfile({{QStringLiteral("Proxy"), name}});
    // The group has no member of its own, so the name on the card can come from the saved
    // selection alone.
    setGroups({group("Proxy")});
    showCard();
    actions->autoChoice.setState(false);
    EXPECT_EQ(nodeLine(), name);
    const int height = card->height();
    // Grabbing makes Qt finish any pending layout and paint the card. A name that then asked for
    // more room would change the height.
    card->grab();
    EXPECT_EQ(card->height(), height);
    // Nor may the long name push the card wider than the root.
    EXPECT_LE(card->width(), root->width());
}

} // namespace
} // namespace velyn::test
