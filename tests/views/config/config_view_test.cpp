/*
 * Drives the core settings page as a user would, with taps and keys, and checks both ends of each
 * action: the value that lands in the state container and the text or switch the page then shows.
 * A tap on a row opens a dialog in the overlay, and the helpers settle before they look for its
 * content. Writes by the page and writes by a test through setPatch() meet in the same container,
 * so a test can also stand in for a change made elsewhere.
 */
#include "views/config/config_fakes.h"
#include "views/config/settings_page_fixture.h"

#include "config/config_view.h"
#include "enum/enum_support.h"
#include "models/clash_config.h"
#include "models/config.h"
#include "widgets/editors/editor_page.h"
#include "widgets/list/delegates.h"
#include "widgets/list/list_item.h"
#include "widgets/list/options_dialog.h"

#include <QCheckBox>
#include <QLabel>

namespace velyn::test {
namespace {

class ConfigViewTest : public SettingsPageTest {
protected:
    // The base class goes first: it loads the English texts the expectations compare with and
    // builds the root view and overlay that the page and its dialogs need.
    void SetUp() override {
        SettingsPageTest::SetUp();
        page = show(new ConfigView(container, services));
    }

    ListItem* row(ConfigItem item) const { return page->row(item); }
    // Taps the row and returns the list in the dialog on top, or null when no open dialog holds
    // one, so callers assert before use. Dialogs that are already closing are skipped, so one that
    // was just dismissed is not picked up again.
    OptionsDialog* openOptions(ConfigItem item) {
        click(row(item));
        settle();
        return dialogContent<OptionsDialog>();
    }
    // Works like openOptions(), for dialogs with a text field. The field goes away with its
    // dialog, so a test that looks at it after a submit has to hold it in a QPointer.
    OutlinedField* openInput(ConfigItem item) {
        click(row(item));
        settle();
        return dialogContent<OutlinedField>();
    }
    // Reads what the switch shows, not what is stored. A row whose trailing widget is no check box
    // also gives false, so only an expected true proves that a switch is there.
    bool switchShown(ConfigItem item) const {
        auto* control = qobject_cast<QCheckBox*>(row(item)->trailing());
        return control && control->isChecked();
    }

    FakeConfigServices services;
    ConfigView* page = nullptr;
};

// findChildren() walks the object tree, so the order compared is that of the widgets in the tree,
// not their positions on the screen. A row missing, added or renamed fails the same comparison.
TEST_F(ConfigViewTest, ShowsTheThirteenRowsInOrderWithTheirValues) {
    const QList<ListItem*> rows = page->findChildren<ListItem*>();
    QStringList names;
    for (ListItem* item : rows)
        names << item->objectName();
    EXPECT_EQ(names,
              (QStringList{"LogLevelItem", "UaItem", "KeepAliveIntervalItem", "TestUrlItem", "PortItem",
                           "HostsItem", "Ipv6Item", "AllowLanItem", "UnifiedDelayItem", "AppendSystemDNSItem",
                           "FindProcessItem", "TcpConcurrentItem", "GeodataLoaderItem"}));
    // The container starts without stored data, so these are the defaults in the page's wording:
    // the interval 30 gains its unit, and a user agent that is not set reads "Default".
    EXPECT_EQ(page->subtitleOf(ConfigItem::logLevel), "error");
    EXPECT_EQ(page->subtitleOf(ConfigItem::ua), "Default");
    EXPECT_EQ(page->subtitleOf(ConfigItem::keepAliveInterval), "30 Seconds");
    EXPECT_EQ(page->subtitleOf(ConfigItem::testUrl), AppSettingProps::defaultTestUrl());
    EXPECT_EQ(page->subtitleOf(ConfigItem::port), "7890");
    EXPECT_EQ(page->subtitleOf(ConfigItem::hosts), "Add Hosts");
    // The defaults: IPv6, LAN and the system DNS off; the rest on.
    EXPECT_FALSE(switchShown(ConfigItem::ipv6));
    EXPECT_FALSE(switchShown(ConfigItem::allowLan));
    EXPECT_FALSE(switchShown(ConfigItem::appendSystemDns));
    EXPECT_TRUE(switchShown(ConfigItem::unifiedDelay));
    EXPECT_TRUE(switchShown(ConfigItem::findProcess));
    EXPECT_TRUE(switchShown(ConfigItem::tcpConcurrent));
    EXPECT_TRUE(switchShown(ConfigItem::geodataLoader));
}

// Each switch row: a tap writes the opposite of the shown value into its one field and nothing else; a
// second tap writes it back.
TEST_F(ConfigViewTest, EverySwitchRowWritesItsOwnFieldOnly) {
    // One row of the table: the switch to tap and the text its field must have after one tap,
    // starting from the default.
    struct Case {
        ConfigItem item;
        // Turns the field into text, so that booleans and enums fit one table. It gets both
        // records because appendSystemDns lives in NetworkProps and the other fields in
        // ClashConfig.
        std::function<QString(const ClashConfig&, const NetworkProps&)> field;
        QString afterOneTap;
    };
    const auto text = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // The lambdas hold `text` by reference, which works because it is declared before the table
    // and outlives it. Two of the switches stand for enums: turning findProcess off stores "off",
    // and turning geodataLoader off stores "standard".
    const std::vector<Case> cases{
        {ConfigItem::ipv6, [&](const ClashConfig& c, const NetworkProps&) { return text(c.ipv6); }, "true"},
        {ConfigItem::allowLan, [&](const ClashConfig& c, const NetworkProps&) { return text(c.allowLan); },
         "true"},
        {ConfigItem::unifiedDelay,
         [&](const ClashConfig& c, const NetworkProps&) { return text(c.unifiedDelay); }, "false"},
        {ConfigItem::appendSystemDns,
         [&](const ClashConfig&, const NetworkProps& n) { return text(n.appendSystemDns); }, "true"},
        {ConfigItem::findProcess,
         [](const ClashConfig& c, const NetworkProps&) { return enumQName(c.findProcessMode); }, "off"},
        {ConfigItem::tcpConcurrent,
         [&](const ClashConfig& c, const NetworkProps&) { return text(c.tcpConcurrent); }, "false"},
        {ConfigItem::geodataLoader,
         [](const ClashConfig& c, const NetworkProps&) { return enumQName(c.geodataLoader); }, "standard"},
    };
    // Each round taps twice and so ends where it began; the expected values rely on that, as all
    // of them start from the defaults.
    for (const Case& c : cases) {
        SCOPED_TRACE(configItemName(c.item).toStdString());
        // Whole records are kept, not just the field, so that the comparison after the second tap
        // also catches a change left behind in another field.
        const ClashConfig patchBefore = patch();
        const NetworkProps networkBefore = container.read(networkSettingProvider);
        const QString before = c.field(patchBefore, networkBefore);
        const bool shownBefore = switchShown(c.item);

        // Nothing is awaited between the tap and the reads: the stored field and the switch must
        // both have moved when click() returns.
        click(row(c.item));
        const ClashConfig patchAfter = patch();
        const NetworkProps networkAfter = container.read(networkSettingProvider);
        EXPECT_EQ(c.field(patchAfter, networkAfter), c.afterOneTap);
        EXPECT_EQ(switchShown(c.item), !shownBefore);
        // Nothing but the one field moved: writing the old value back gives the records as they were.
        click(row(c.item));
        EXPECT_EQ(patch(), patchBefore);
        EXPECT_EQ(container.read(networkSettingProvider), networkBefore);
        EXPECT_EQ(c.field(patch(), container.read(networkSettingProvider)), before);
    }
}

// Taps the check box inside the row instead of the row. If the box and the row both acted on this
// one tap, the two flips would cancel out and allowLan would end as false.
TEST_F(ConfigViewTest, TheSwitchItselfWritesTheSameWay) {
    auto* control = qobject_cast<QCheckBox*>(row(ConfigItem::allowLan)->trailing());
    ASSERT_NE(control, nullptr);
    click(control);
    EXPECT_TRUE(patch().allowLan);
}

TEST_F(ConfigViewTest, TheLogLevelDialogStoresAPickAndKeepsTheLevelWhenDismissed) {
    OptionsDialog* dialog = openOptions(ConfigItem::logLevel);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->count(), 5);
    EXPECT_EQ(dialog->row(0)->findChild<QLabel*>(QStringLiteral("listTitle"))->text(), "debug");
    // The pick must differ from the default, error, or the checks below would pass without
    // anything being stored.
    click(dialog->row(1)); // info
    settle();
    EXPECT_EQ(patch().logLevel, LogLevel::info);
    EXPECT_EQ(page->subtitleOf(ConfigItem::logLevel), "info");

    // Opened a second time and left without a pick. The level stored above has to survive; the
    // user agent row treats the same ending differently.
    ASSERT_NE(openOptions(ConfigItem::logLevel), nullptr);
    dismissTop();
    EXPECT_EQ(patch().logLevel, LogLevel::info);
}

// The stored agent is optional, and no value means the default one. Closing this dialog without a
// pick therefore clears the agent, whereas the log level keeps its value.
TEST_F(ConfigViewTest, TheUserAgentDialogStoresAPickAndNoneWhenClosedWithout) {
    OptionsDialog* dialog = openOptions(ConfigItem::ua);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->count(), 3);
    EXPECT_EQ(dialog->row(0)->findChild<QLabel*>(QStringLiteral("listTitle"))->text(), "Default");
    click(dialog->row(2));
    settle();
    EXPECT_EQ(patch().globalUa, std::optional<QString>("ClashforWindows/0.19.23"));
    EXPECT_EQ(page->subtitleOf(ConfigItem::ua), "ClashforWindows/0.19.23");

    // An agent is stored at this point, so the empty value checked below can only come from the
    // dismissal.
    ASSERT_NE(openOptions(ConfigItem::ua), nullptr);
    dismissTop();
    EXPECT_EQ(patch().globalUa, std::nullopt);
    EXPECT_EQ(page->subtitleOf(ConfigItem::ua), "Default");
}

TEST_F(ConfigViewTest, KeepAliveTakesEveryWholeNumberAndRefusesTheRest) {
    struct Case {
        QString typed;
        std::optional<QString> message; // none: stored
        qint64 stored;
    };
    // The order matters, because the cases share one stored value: the two refused texts expect
    // 120, which the case before them stored. Zero and negative numbers pass, since only the form
    // of the text is checked and not its range.
    const std::vector<Case> cases{
        {"0", std::nullopt, 0},
        {"-5", std::nullopt, -5},
        {"120", std::nullopt, 120},
        {"3.5", QStringLiteral("Interval must be a number"), 120},
        {"", QStringLiteral("Interval cannot be empty"), 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // An accepted text closes the dialog and takes the field with it. The QPointer then turns
        // null and the check below reads that as no message, instead of touching a deleted widget.
        const QPointer<OutlinedField> field = openInput(ConfigItem::keepAliveInterval);
        ASSERT_NE(field, nullptr);
        typeInto(field, c.typed);
        click(dialogButton(QStringLiteral("submit")));
        settle();
        // A refused text keeps the dialog open with the message; an accepted one closes it.
        EXPECT_EQ(field ? field->errorText() : std::nullopt, c.message);
        EXPECT_EQ(anyDialogOpen(), c.message.has_value());
        EXPECT_EQ(patch().keepAliveInterval, c.stored);
        if (c.message)
            dismissTop();
    }
    // The loop ended with two refusals, so the row must still show the last number that was
    // accepted.
    EXPECT_EQ(page->subtitleOf(ConfigItem::keepAliveInterval), "120 Seconds");

    // Reset, offered because 120 is not the default, stores 30 without a check.
    ASSERT_NE(openInput(ConfigItem::keepAliveInterval), nullptr);
    click(dialogButton(QStringLiteral("reset")));
    settle();
    EXPECT_EQ(patch().keepAliveInterval, 30);
    // With 30 stored again the dialog has no reset button to find, so the lookup must give null.
    ASSERT_NE(openInput(ConfigItem::keepAliveInterval), nullptr);
    EXPECT_EQ(dialogButton(QStringLiteral("reset")), nullptr);
}

TEST_F(ConfigViewTest, TheTestAddressMustStartWithASchemeInSmallLetters) {
    struct Case {
        QString typed;
        std::optional<QString> message;
    };
    const std::vector<Case> cases{
        {"HTTP://example.com/204", QStringLiteral("Test url must be a url")},
        {"example.com/204", QStringLiteral("Test url must be a url")},
        {"", QStringLiteral("Test url cannot be empty")},
        {"ftp://example.com/204", std::nullopt},
        {"https://probe.example/ok", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Read anew in each round, because an accepted address becomes the value that a later
        // refusal would have to leave alone.
        const QString before = container.read(appSettingProvider).testUrl;
        const QPointer<OutlinedField> field = openInput(ConfigItem::testUrl);
        ASSERT_NE(field, nullptr);
        typeInto(field, c.typed);
        // Submits from the keyboard, the other way besides the button used for the interval.
        pressEnter(field);
        settle();
        EXPECT_EQ(field ? field->errorText() : std::nullopt, c.message);
        EXPECT_EQ(anyDialogOpen(), c.message.has_value());
        EXPECT_EQ(container.read(appSettingProvider).testUrl, c.message ? before : c.typed);
        if (c.message)
            dismissTop();
    }
    EXPECT_EQ(page->subtitleOf(ConfigItem::testUrl), "https://probe.example/ok");
    ASSERT_NE(openInput(ConfigItem::testUrl), nullptr);
    click(dialogButton(QStringLiteral("reset")));
    settle();
    EXPECT_EQ(container.read(appSettingProvider).testUrl, AppSettingProps::defaultTestUrl());
}

// Works on the row's delegate instead of tapping the row: buildTarget() makes the editor page and
// deliver() plays its result coming back, so no page has to be shown.
TEST_F(ConfigViewTest, TheHostsPageOpensWithTheStoredEntriesAndItsResultReplacesThem) {
    OrderedMap<QString, QString> hosts;
    hosts.insert(QStringLiteral("router.lan"), QStringLiteral("192.168.1.1"));
    setPatch([&](ClashConfig config) { return with(config, &ClashConfig::hosts, hosts); });
    flush();

    const auto* opener =
        dynamic_cast<const OpenDelegate<MapInputPage::Result>*>(row(ConfigItem::hosts)->delegate().get());
    ASSERT_NE(opener, nullptr);
    // The editor is not put into any window here, so the test owns it and frees it.
    std::unique_ptr<QWidget> target(opener->buildTarget());
    auto* editor = qobject_cast<MapInputPage*>(target.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(std::any_cast<MapInputPage::Result>(editor->model().result()), hosts);

    OrderedMap<QString, QString> edited;
    edited.insert(QStringLiteral("nas.lan"), QStringLiteral("10.0.0.2, 10.0.0.3"));
    // Storing new hosts may make the row replace its delegate, which would leave `opener`
    // dangling. It is therefore fetched again before the next call.
    opener->deliver(std::any(edited));
    EXPECT_EQ(patch().hosts, edited);
    // Leaving without a result changes nothing.
    opener =
        dynamic_cast<const OpenDelegate<MapInputPage::Result>*>(row(ConfigItem::hosts)->delegate().get());
    opener->deliver(std::nullopt);
    EXPECT_EQ(patch().hosts, edited);
}

// A row follows its one field: changes made elsewhere show at once, and changes of other fields of the same
// record leave the row's behaviour as it was.
TEST_F(ConfigViewTest, RowsFollowTheirFieldAndIgnoreTheOthers) {
    // Holding the shared pointer keeps the old delegate alive. Without it a new delegate could
    // land at the same address, and the comparison below would pass by accident.
    const std::shared_ptr<const Delegate> logDelegate = row(ConfigItem::logLevel)->delegate();
    setPatch([](ClashConfig config) {
        config.mixedPort = 7899;
        config.globalUa = QStringLiteral("clash-verge/v2.4.2");
        return config;
    });
    flush();
    EXPECT_EQ(page->subtitleOf(ConfigItem::port), "7899");
    EXPECT_EQ(page->subtitleOf(ConfigItem::ua), "clash-verge/v2.4.2");
    // Compares identity, not content: the log level row must keep the very same delegate while the
    // port and the agent change.
    EXPECT_EQ(row(ConfigItem::logLevel)->delegate(), logDelegate);

    container.notifier(networkSettingProvider).update([](NetworkProps props) {
        props.appendSystemDns = true;
        return props;
    });
    flush();
    EXPECT_TRUE(switchShown(ConfigItem::appendSystemDns));
}

TEST_F(ConfigViewTest, AChoiceMadeAfterThePageWentStoresNothing) {
    ASSERT_NE(openOptions(ConfigItem::logLevel), nullptr);
    // The dialog is found under the overlay, not under the page, so it is still there to be
    // clicked once the page is deleted.
    OptionsDialog* dialog = dialogContent<OptionsDialog>();
    // The page goes with its dialog still open; the pick that follows must not reach a row that has gone.
    delete page;
    // A deleted widget leaves its parent's children, so closing the root does not meet it again.
    // The member is cleared because row() would otherwise follow a dead pointer.
    page = nullptr;
    flush();
    click(dialog->row(0));
    settle();
    // Row 0 is debug, so a write that still got through would show here as debug instead of the
    // default, error.
    EXPECT_EQ(patch().logLevel, LogLevel::error);
}

} // namespace
} // namespace velyn::test
