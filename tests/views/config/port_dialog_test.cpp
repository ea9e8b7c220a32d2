/*
 * Checks the editing of five ports that are stored together, first through the plain check
 * function on a table of texts, then through the dialog by typing and clicking. The texts, the
 * fields and PortValues share one order: mixed, port, socks, redir, tproxy. Range and clashes
 * among the five are judged while typing; whether another program holds a port is asked only on
 * submit, through the fake services. These note each port asked about in `checked`, take their
 * answer from `inUse` and can be held back by `gate`.
 */
#include "views/config/config_fakes.h"
#include "views/config/settings_page_fixture.h"

#include "common/detached.h"
#include "config/config_view.h"
#include "config/port_dialog.h"
#include "models/clash_config.h"
#include "widgets/list/list_item.h"
#include "widgets/motion/expand_icon.h"

namespace velyn::test {
namespace {

TEST(PortFieldCheck, FirstFailingStepGivesTheMessage) {
    // This test has no fixture, so it loads the English messages itself.
    AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    // The texts of all five fields, the index of the one being judged, and the ports held by other
    // programs. All five texts are needed because a field can clash with any of the others.
    struct Case {
        QStringList texts;
        int index;
        QSet<qint64> inUse;
        std::optional<QString> message;
    };
    const QString range = QStringLiteral("Mixed Port must be between 1024 and 49151");
    const QString clash = QStringLiteral("Please enter a different port");
    // Both ends of the range are allowed: 1024 and 49151 pass, 1023 and 49152 do not. Zero is
    // refused for the mixed port at index 0, but passes at index 1 and 2, where it means the port
    // is off.
    const std::vector<Case> cases{
        {{"7890", "0", "0", "0", "0"}, 0, {}, std::nullopt},
        {{"1024", "0", "0", "0", "0"}, 0, {}, std::nullopt},
        {{"49151", "0", "0", "0", "0"}, 0, {}, std::nullopt},
        {{"1023", "0", "0", "0", "0"}, 0, {}, range},
        {{"49152", "0", "0", "0", "0"}, 0, {}, range},
        {{"0", "0", "0", "0", "0"}, 0, {}, range},
        {{"", "0", "0", "0", "0"}, 0, {}, QStringLiteral("Mixed Port cannot be empty")},
        {{"78a0", "0", "0", "0", "0"}, 0, {}, QStringLiteral("Mixed Port must be a number")},
        {{"7890", "0", "0", "0", "0"}, 1, {}, std::nullopt}, // an extra port at 0 is off
        {{"7890", "80", "0", "0", "0"}, 1, {}, QStringLiteral("Port must be between 1024 and 49151")},
        {{"7890", "0", "0", "0", "0"}, 2, {}, std::nullopt}, // zeros do not clash with each other
        {{"7891", "0", "7891", "0", "0"}, 0, {}, clash},     // a clash with a hidden field counts
        {{"8080", "08080", "0", "0", "0"}, 0, {}, clash},    // the same port written differently
        {{"8000", "0", "0", "0", "0"}, 0, {8000}, clash},    // held by another program
        {{"8000", "0", "0", "0", "0"}, 0, {8001}, std::nullopt},
    };
    // In the same order as the texts; the label of the judged field opens its message, as in
    // "Mixed Port cannot be empty".
    const QStringList labels{"Mixed Port", "Port", "Socks Port", "Redir Port", "Tproxy Port"};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.texts.join(',') + QStringLiteral(" @") + QString::number(c.index)).toStdString());
        EXPECT_EQ(validatePortField(c.texts, c.index, labels[c.index], c.inUse), c.message);
    }
}

class PortDialogTest : public SettingsPageTest {
protected:
    void SetUp() override {
        SettingsPageTest::SetUp();
        page = show(new ConfigView(container, services));
    }

    // Null when the tap brought up no port dialog, so callers assert before use.
    PortDialog* open() {
        click(page->row(ConfigItem::port));
        settle();
        return dialogContent<PortDialog>();
    }
    // Settles after the click, so that the port check has ended and an accepted dialog has closed
    // before the test goes on. A refused dialog stays open and the pointer remains usable.
    void submit(PortDialog* dialog) {
        click(dialog->submitButton());
        settle();
    }
    PortValues stored() { return portsOf(patch()); }

    FakeConfigServices services;
    ConfigView* page = nullptr;
};

TEST_F(PortDialogTest, TheDefaultsSubmitAsTheyAre) {
    PortDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isExpanded());
    EXPECT_EQ(dialog->field(0)->text(), "7890");
    // Both the record and the list of checked ports must be untouched: submitting the defaults
    // closes the dialog without side effects.
    const ClashConfig before = patch();
    submit(dialog);
    EXPECT_FALSE(anyDialogOpen());
    EXPECT_EQ(patch(), before);
    // Nothing changed, so nothing needed checking against other programs.
    EXPECT_TRUE(services.checked.isEmpty());
}

TEST_F(PortDialogTest, AllFivePortsAreStoredInOneUpdate) {
    PortDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    dialog->handleMore();
    settle();
    EXPECT_TRUE(dialog->isExpanded());
    const QStringList typed{"7891", "8080", "1080", "7892", "7893"};
    for (int i = 0; i < kPortFieldCount; ++i)
        typeInto(dialog->field(i), typed[i]);
    int updates = 0;
    // Starts to count only after the typing, so just the submit is measured. Storing the ports one
    // by one would bring the count to five. The subscription is kept in a variable so that the
    // listener stays on until the end of the test.
    const Subscription counting = container.listen(
        patchClashConfigProvider, [&](const ClashConfig&, const ClashConfig&) { ++updates; });
    submit(dialog);
    EXPECT_EQ(stored(), (PortValues{7891, 8080, 1080, 7892, 7893}));
    EXPECT_EQ(updates, 1);
    // None of the typed ports is among the stored ones, 7890 and four zeros, so each is asked
    // about, in field order.
    EXPECT_EQ(services.checked, (QList<qint64>{7891, 8080, 1080, 7892, 7893}));
    EXPECT_EQ(page->subtitleOf(ConfigItem::port), "7891");
}

TEST_F(PortDialogTest, AnInvalidHiddenPortIsNeverStoredAndComesIntoView) {
    PortDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    dialog->handleMore();
    settle();
    typeInto(dialog->field(2), QStringLiteral("socks"));
    dialog->handleMore(); // hidden again; its text stays
    settle();
    EXPECT_FALSE(dialog->isExpanded());
    EXPECT_EQ(dialog->extras()->height(), 0);
    EXPECT_EQ(dialog->field(2)->text(), "socks");

    // A valid change to the mixed port goes along with the bad hidden one. If the submit stored
    // the valid fields by themselves, 7899 would show up in the comparison below.
    typeInto(dialog->field(0), QStringLiteral("7899"));
    const ClashConfig before = patch();
    submit(dialog);
    EXPECT_EQ(patch(), before);
    ASSERT_TRUE(anyDialogOpen());
    EXPECT_TRUE(dialog->isExpanded());
    EXPECT_EQ(dialog->field(2)->errorText(), std::optional<QString>("Socks Port must be a number"));
    EXPECT_GT(dialog->extras()->height(), 0);
}

TEST_F(PortDialogTest, AMixedPortEqualToAHiddenPortIsRefused) {
    setPatch([](ClashConfig config) { return with(config, &ClashConfig::socksPort, qint64(7891)); });
    PortDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog->field(0), QStringLiteral("7891"));
    // The message is there before any submit, because a clash among the five texts is found while
    // typing, even with the socks field hidden.
    EXPECT_EQ(dialog->field(0)->errorText(), std::optional<QString>("Please enter a different port"));
    submit(dialog);
    EXPECT_EQ(patch().mixedPort, 7890);
    EXPECT_TRUE(anyDialogOpen());
}

TEST_F(PortDialogTest, APortAnotherProgramHoldsIsRefusedWithTheConflictText) {
    services.inUse = {8000};
    PortDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog->field(0), QStringLiteral("8000"));
    EXPECT_FALSE(dialog->field(0)->errorText()); // only Submit asks
    submit(dialog);
    // Only the mixed port differs from what is stored, so 8000 is the one port asked about.
    EXPECT_EQ(services.checked, QList<qint64>{8000});
    EXPECT_EQ(dialog->field(0)->errorText(), std::optional<QString>("Please enter a different port"));
    EXPECT_EQ(patch().mixedPort, 7890);

    // The conflict belongs to the port that was refused. A new text clears the message, and 8001,
    // which is not in use, is stored by the next submit.
    typeInto(dialog->field(0), QStringLiteral("8001"));
    EXPECT_FALSE(dialog->field(0)->errorText());
    submit(dialog);
    EXPECT_EQ(patch().mixedPort, 8001);
    EXPECT_FALSE(anyDialogOpen());
}

// The running core holds the stored ports itself: swapping two of them is no clash with another program.
TEST_F(PortDialogTest, SwappingStoredPortsNeedsNoCheck) {
    // Ports 7890 and 7891 are both stored and both in use. After the swap the new set holds no
    // port that was not stored before, so nothing is asked; comparing each field only with its own
    // old value would ask about both and refuse them.
    setPatch([](ClashConfig config) { return withPorts(config, {7890, 0, 7891, 0, 0}); });
    services.inUse = {7890, 7891};
    PortDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // For a moment both fields read 7891, which is a clash. It is gone once the socks field is
    // changed to 7890, and the submit judges the texts as they are then.
    typeInto(dialog->field(0), QStringLiteral("7891"));
    dialog->handleMore();
    typeInto(dialog->field(2), QStringLiteral("7890"));
    submit(dialog);
    EXPECT_TRUE(services.checked.isEmpty());
    EXPECT_EQ(stored(), (PortValues{7891, 0, 7890, 0, 0}));
}

TEST_F(PortDialogTest, EnterInAFieldSubmits) {
    PortDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog->field(0), QStringLiteral("7990"));
    pressEnter(dialog->field(0));
    settle();
    EXPECT_EQ(patch().mixedPort, 7990);
}

TEST_F(PortDialogTest, ResetAsksFirstAndOnlyAConfirmStoresTheDefaults) {
    setPatch([](ClashConfig config) { return withPorts(config, {7891, 8080, 0, 0, 0}); });
    PortDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);

    // The answer the recorded confirmation question will get. With false the ports and the texts
    // in the dialog must stay as they were.
    messages.answer = false;
    click(dialog->resetButton());
    settle();
    ASSERT_EQ(messages.questions.size(), 1u);
    EXPECT_EQ(messages.questions[0].message, "Make sure to reset");
    EXPECT_EQ(stored(), (PortValues{7891, 8080, 0, 0, 0}));
    ASSERT_TRUE(anyDialogOpen());
    EXPECT_EQ(dialog->field(0)->text(), "7891");

    messages.answer = true;
    click(dialog->resetButton());
    settle();
    // A confirmed reset stores the defaults and closes the dialog by itself, without a submit.
    EXPECT_EQ(stored(), (PortValues{7890, 0, 0, 0, 0}));
    EXPECT_FALSE(anyDialogOpen());
}

TEST_F(PortDialogTest, ExpandingAnimatesTheHeightOverItsDuration) {
    PortDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->extras()->isVisible());
    dialog->handleMore();
    // Moves the clock by hand, because settle() would run the animation to its end and leave no
    // height in between to measure. The second reading is taken 250 ms after the start.
    tick(std::chrono::milliseconds(100));
    const int midway = dialog->extras()->height();
    tick(std::chrono::milliseconds(150));
    const int full = dialog->extras()->height();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, full);
    EXPECT_TRUE(dialog->expandButton()->icon()->expand());
    // The frame grows with it: the last field is inside the dialog.
    OutlinedField* last = dialog->field(4);
    // The lower edge of the last field in the overlay's coordinates. mapTo() requires the overlay
    // to be an ancestor of the field, which holds since dialogs live inside it.
    const QPoint bottom = last->mapTo(overlay, QPoint(0, last->height()));
    EXPECT_LE(bottom.y(), overlay->height());
}

// The page and its dialog may go while a port check is still out: nothing is stored and nothing crashes.
TEST_F(PortDialogTest, ADialogClosedDuringThePortCheckStoresNothing) {
    // Sets up a completer that is not yet complete, so the port check stays pending until the test
    // releases it.
    services.gate.emplace();
    PortDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    typeInto(dialog->field(0), QStringLiteral("8100"));
    click(dialog->submitButton());
    // Makes sure the check really is under way; otherwise the dismissal would have nothing pending
    // to interrupt.
    ASSERT_EQ(services.checked, QList<qint64>{8100});
    dismissTop();
    // Released only after the dialog was dismissed. The other way round this would be an ordinary
    // submit that stores 8100.
    services.gate->complete();
    flush();
    EXPECT_EQ(patch().mixedPort, 7890);
}

} // namespace
} // namespace velyn::test
