/*
 * Checks the network settings rows against three records in the container: a row shows its value
 * from a record, writes it through a tap, its switch, an options dialog or a list editor, and
 * follows changes made elsewhere. Dialogs and editors open as layers on the fixture's host, and
 * the helpers look at the topmost one, so a test settles after a step that opens or closes a layer
 * before it looks again. Comparing whole records shows that a switch touches one field, and
 * counting publications shows that an unchanged choice tells nobody.
 */
#include "views/quick/card_fixture.h"

#include "common/detached.h"
#include "models/config.h"
#include "network/network_items.h"
#include "network/sheet_page_layer.h"
#include "quick/quick_option_cards.h"
#include "widgets/common_dialog.h"
#include "widgets/editors/compact_button.h"
#include "widgets/editors/editor_page.h"
#include "widgets/input_dialog.h"
#include "widgets/list/list_item.h"
#include "widgets/list/options_dialog.h"
#include "widgets/navigator.h"
#include "widgets/overlay_button.h"
#include "widgets/scaffold/app_bar_button.h"
#include "widgets/scaffold/common_scaffold.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <functional>

namespace velyn::test {
namespace {

// One row under test with its own way to the setting: read and set go straight to the container,
// so the row is checked against the record and not against itself.
struct SwitchCase {
    const char* name;
    std::function<SwitchSettingItem*(ProviderContainer&)> make;
    std::function<bool(ProviderContainer&)> read;
    // Sets the row's field to a value, as another part of the program would.
    std::function<void(ProviderContainer&, bool)> set;
    QString title;
    // No value means that the row has no subtitle label at all, which is different from an empty
    // one.
    std::optional<QString> subtitle;
};

// Makes a set function for a field that lies directly in a record. The provider is captured by
// reference and so must outlive the returned function; the member pointer is copied. The update
// works on a copy of the record and returns it with the one field changed.
template <typename Provider, typename Props>
std::function<void(ProviderContainer&, bool)> setter(const Provider& provider, bool Props::*field) {
    return [&provider, field](ProviderContainer& ref, bool value) {
        ref.notifier(provider).update([field, value](Props props) {
            props.*field = value;
            return props;
        });
    };
}

// The systemProxy and vpnSystemProxy rows show the same title and subtitle but write to different
// records, so only the comparison of records tells them apart.
QList<SwitchCase> switchCases() {
    const AppLocalizations& texts = appLocalizations();
    return {
        {"tun", [](ProviderContainer& r) { return new TUNItem(r); },
         [](ProviderContainer& r) { return r.read(patchClashConfigProvider).tun.enable; },
         [](ProviderContainer& r, bool value) {
             // Written out by hand because enable lies inside tun, and a pointer to a member of
             // ClashConfig cannot reach a nested field.
             r.notifier(patchClashConfigProvider).update([value](ClashConfig c) {
                 c.tun.enable = value;
                 return c;
             });
         },
         texts.tun(), texts.tunDesc()},
        {"autoSetSystemDns", [](ProviderContainer& r) { return new AutoSetSystemDnsItem(r); },
         [](ProviderContainer& r) { return r.read(networkSettingProvider).autoSetSystemDns; },
         setter(networkSettingProvider, &NetworkProps::autoSetSystemDns), texts.autoSetSystemDns(), std::nullopt},
        {"systemProxy", [](ProviderContainer& r) { return new SystemProxyItem(r); },
         [](ProviderContainer& r) { return r.read(networkSettingProvider).systemProxy; },
         setter(networkSettingProvider, &NetworkProps::systemProxy), texts.systemProxy(), texts.systemProxyDesc()},
        {"vpn", [](ProviderContainer& r) { return new VPNItem(r); },
         [](ProviderContainer& r) { return r.read(vpnSettingProvider).enable; },
         setter(vpnSettingProvider, &VpnProps::enable), QStringLiteral("VPN"), texts.vpnEnableDesc()},
        {"vpnSystemProxy", [](ProviderContainer& r) { return new VpnSystemProxyItem(r); },
         [](ProviderContainer& r) { return r.read(vpnSettingProvider).systemProxy; },
         setter(vpnSettingProvider, &VpnProps::systemProxy), texts.systemProxy(), texts.systemProxyDesc()},
    };
}

// The three settings records as a whole.
struct Records {
    ClashConfig clash;
    NetworkProps network;
    VpnProps vpn;
    // Compares all three records field by field, so a write that strays into another field or
    // another record makes them unequal.
    bool operator==(const Records&) const = default;
};

// The records are held by value, so a snapshot stays as it was when the container is written
// later.
Records recordsOf(ProviderContainer& ref) {
    return {ref.read(patchClashConfigProvider), ref.read(networkSettingProvider), ref.read(vpnSettingProvider)};
}

class NetworkItemsTest : public QuickCardTest {
protected:
    // Moves every field away from its default, so that a write that rebuilt a record from defaults shows.
    void unusualSettings() {
        services.container.notifier(patchClashConfigProvider).update([](ClashConfig c) {
            c.tun.device = QStringLiteral("utun7");
            c.tun.autoRoute = true;
            c.tun.stack = TunStack::gvisor;
            c.mixedPort = 7899;
            return c;
        });
        services.container.notifier(networkSettingProvider).update([](NetworkProps p) {
            p.bypassDomain = {QStringLiteral("a.lan")};
            p.routeMode = RouteMode::bypassPrivate;
            p.appendSystemDns = true;
            return p;
        });
        services.container.notifier(vpnSettingProvider).update([](VpnProps p) {
            p.ipv6 = true;
            p.dnsHijacking = true;
            return p;
        });
    }

    // The dialog on top, if any.
    CommonDialog* topDialog() const {
        auto* layer = qobject_cast<ModalLayer*>(host->topLayer());
        return layer ? qobject_cast<CommonDialog*>(layer->content()) : nullptr;
    }
    // Searches the top layer only, so it yields null once the editor has closed, even if a sheet
    // is still open below.
    ListInputPage* topEditor() const {
        OverlayLayer* top = host->topLayer();
        return top ? top->findChild<ListInputPage*>() : nullptr;
    }
    void clickEditorAction(ListInputPage& page, const char* name) {
        auto* button = page.scaffold()->findChild<CompactButton*>(QString::fromUtf8(name));
        // A failed assertion here leaves only this helper; the test that called it goes on.
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // Types into the open add dialog's value field and presses confirm; yields the field's message.
    std::optional<QString> submitValue(const QString& text) {
        CommonDialog* dialog = topDialog();
        if (!dialog)
            return QStringLiteral("no dialog");
        // The dialog goes once it accepts the text.
        const QPointer<OutlinedField> field = dialog->findChild<OutlinedField*>(QStringLiteral("value"));
        // Clears what a refused attempt left in the field. With an empty text nothing is typed
        // after it, so the empty value itself is submitted.
        field->editor()->selectAll();
        QTest::keyClick(field->editor(), Qt::Key_Delete);
        QTest::keyClicks(field->editor(), text);
        QTest::mouseClick(dialog->findChild<OverlayButton*>(QStringLiteral("confirm")), Qt::LeftButton);
        settle();
        return field ? field->errorText() : std::nullopt;
    }
};

TEST_F(NetworkItemsTest, SwitchRowsWriteTheirOneFieldByTapAndBySwitchAndFollowOtherWriters) {
    unusualSettings();
    for (const SwitchCase& c : switchCases()) {
        SCOPED_TRACE(c.name);
        SwitchSettingItem* item = place(c.make(services.container));
        EXPECT_EQ(item->titleLabel()->text(), c.title);
        EXPECT_EQ(item->subtitleLabel() ? std::optional<QString>(item->subtitleLabel()->text()) : std::nullopt,
                  c.subtitle);
        EXPECT_EQ(item->value(), c.read(services.container));
        const bool before = c.read(services.container);

        // A tap on the row outside its switch flips the setting, and only that field.
        Records expected = recordsOf(services.container);
        c.set(services.container, !before);
        Records flipped = recordsOf(services.container);
        c.set(services.container, before);
        // Makes sure that setting the field back restored everything, or the comparisons below
        // would start from the wrong records.
        ASSERT_EQ(recordsOf(services.container), expected);
        item->row()->tap();
        EXPECT_EQ(recordsOf(services.container), flipped);
        EXPECT_EQ(item->value(), !before);

        // The switch itself writes its new state.
        auto* control = qobject_cast<QCheckBox*>(item->row()->trailing());
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->isChecked(), !before);
        click(control);
        EXPECT_EQ(recordsOf(services.container), expected);

        // Another writer (the tray, a card): the row follows.
        c.set(services.container, !before);
        EXPECT_EQ(item->value(), !before);
        EXPECT_EQ(qobject_cast<QCheckBox*>(item->row()->trailing())->isChecked(), !before);
        // Leaves the setting as it was found, so the next case starts from the same records.
        c.set(services.container, before);
        delete item;
    }
}

TEST_F(NetworkItemsTest, TheStackRowChoosesInTheOptionsDialogAndAnEqualChoicePublishesNothing) {
    auto* item = place(new TunStackItem(services.container));
    EXPECT_EQ(item->subtitleLabel()->text(), QStringLiteral("mixed"));
    int published = 0;
    // Counts what listeners are told, which a comparison of the record before and after could not
    // show for an equal write.
    Subscription counting =
        services.container.listen(patchClashConfigProvider, [&](const ClashConfig&, const ClashConfig&) {
            ++published;
        });

    item->row()->tap();
    settle();
    auto* options = topDialog() ? topDialog()->findChild<OptionsDialog*>() : nullptr;
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->count(), 3);
    EXPECT_EQ(topDialog()->title(), appLocalizations().stackMode());
    // The stack in force is chosen: the same record, nobody told.
    options->row(2)->tap();
    settle();
    EXPECT_EQ(host->topLayer(), nullptr);
    EXPECT_EQ(published, 0);

    // Dismissed: nothing.
    item->row()->tap();
    settle();
    host->topLayer()->dismiss();
    settle();
    EXPECT_EQ(published, 0);

    item->row()->tap();
    settle();
    topDialog()->findChild<OptionsDialog*>()->row(0)->tap();
    settle();
    // Of the three rounds only this one counts: "gvisor" differs from the stack in force.
    EXPECT_EQ(published, 1);
    EXPECT_EQ(services.container.read(patchClashConfigProvider).tun.stack, TunStack::gvisor);
    EXPECT_EQ(item->subtitleLabel()->text(), QStringLiteral("gvisor"));
    // Choosing a stack must not turn the tunnel on along the way.
    EXPECT_FALSE(services.container.read(patchClashConfigProvider).tun.enable);
}

TEST_F(NetworkItemsTest, TheBypassEditorRefusesEmptyAndRepeatedEntriesAndStoresTheEditedOrder) {
    services.container.notifier(networkSettingProvider).update([](NetworkProps p) {
        p.bypassDomain = {QStringLiteral("localhost"), QStringLiteral("*.local"), QStringLiteral("10.*")};
        return p;
    });
    auto* item = place(new BypassDomainItem(services.container));
    item->row()->tap();
    settle();
    ListInputPage* editor = topEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->model().identities(),
              (QStringList{QStringLiteral("localhost"), QStringLiteral("*.local"), QStringLiteral("10.*")}));

    clickEditorAction(*editor, "add");
    const AppLocalizations& texts = appLocalizations();
    // A refused text leaves the dialog open with its message, so the next attempt goes into the
    // same field: first nothing, then an entry the list already has.
    EXPECT_EQ(submitValue(QString()), texts.emptyTip(texts.value()));
    EXPECT_EQ(submitValue(QStringLiteral("localhost")), texts.existsTip(texts.value()));
    ASSERT_NE(topDialog(), nullptr);
    EXPECT_EQ(submitValue(QStringLiteral("corp.example")), std::nullopt);
    EXPECT_EQ(topDialog(), nullptr);

    // The new entry first, then back: the edited list is stored in its new order.
    editor->handleReorder(3, 0);
    // handleBack returns a task that is started without being awaited; settle then gives it time
    // to close the editor and store the list.
    runDetached(editor->handleBack(), QStringLiteral("test back"));
    settle();
    EXPECT_EQ(topEditor(), nullptr);
    EXPECT_EQ(services.container.read(networkSettingProvider).bypassDomain,
              (QStringList{QStringLiteral("corp.example"), QStringLiteral("localhost"), QStringLiteral("*.local"),
                           QStringLiteral("10.*")}));
}

TEST_F(NetworkItemsTest, LeavingTheBypassEditorUnchangedPublishesNothing) {
    auto* item = place(new BypassDomainItem(services.container));
    int published = 0;
    Subscription counting = services.container.listen(
        networkSettingProvider, [&](const NetworkProps&, const NetworkProps&) { ++published; });
    item->row()->tap();
    settle();
    ASSERT_NE(topEditor(), nullptr);
    runDetached(topEditor()->handleBack(), QStringLiteral("test back"));
    settle();
    EXPECT_EQ(topEditor(), nullptr);
    EXPECT_EQ(published, 0);
}

TEST_F(NetworkItemsTest, BlankBypassEntriesAreTrimmedOrDroppedBeforeTheyReachTheSystemProxy) {
    auto* item = place(new BypassDomainItem(services.container));
    // Entries are trimmed first, then empty ones dropped, then repeats. " corp.example " becomes
    // "corp.example", the blanks vanish, the third entry now equals the first and goes, and the
    // tab before "10.*" is cut: four entries become two, in their first order.
    item->write({QStringLiteral(" corp.example "), QStringLiteral("   "), QStringLiteral("corp.example"),
                 QStringLiteral("\t10.*")});
    EXPECT_EQ(services.container.read(networkSettingProvider).bypassDomain,
              (QStringList{QStringLiteral("corp.example"), QStringLiteral("10.*")}));
}

TEST_F(NetworkItemsTest, InASheetTheBypassEditorOpensAboveItAndItsBackButtonReturnsToTheSheet) {
    auto* card = place(new SystemProxyButton(services));
    runDetached(card->openSheet(), QStringLiteral("test sheet"));
    settle();
    // Kept so that the layer on top after going back can be shown to be this very sheet and not a
    // new one.
    OverlayLayer* sheet = host->topLayer();
    auto* item = sheet->findChild<BypassDomainItem*>();
    ASSERT_NE(item, nullptr);

    item->row()->tap();
    settle();
    auto* layer = qobject_cast<SheetPageLayer*>(host->topLayer());
    ASSERT_NE(layer, nullptr);
    ListInputPage* editor = topEditor();
    ASSERT_NE(editor, nullptr);
    // The target is a position in the list before the entry is taken out: moving 0 to 2 puts it in
    // front of the old third entry, which is index 1 once it has left index 0. The expected list
    // therefore uses move(0, 1).
    editor->handleReorder(0, 2);

    auto* back = editor->scaffold()->findChild<AppBarButton*>(QStringLiteral("back"));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->isVisible());
    // Presses the real button instead of calling handleBack, so the button's own connection is
    // tested too.
    QTest::mouseClick(back, Qt::LeftButton);
    settle();
    EXPECT_EQ(host->topLayer(), sheet);
    QStringList expected = defaultBypassDomain();
    expected.move(0, 1);
    EXPECT_EQ(services.container.read(networkSettingProvider).bypassDomain, expected);
    sheet->dismiss();
    settle();
}

TEST_F(NetworkItemsTest, ARowRemovedWhileItsDialogIsOpenIsNotWrittenThrough) {
    auto* item = place(new TunStackItem(services.container));
    item->row()->tap();
    settle();
    ASSERT_NE(topDialog(), nullptr);
    // The row goes while its dialog is still open, so the answer arrives with no row left to take
    // it.
    delete item;
    flush();
    // Row 1 is neither "gvisor" nor the "mixed" in force, so if the choice were still written the
    // stack would change and the check below would fail.
    topDialog()->findChild<OptionsDialog*>()->row(1)->tap();
    settle();
    EXPECT_EQ(services.container.read(patchClashConfigProvider).tun.stack, TunStack::mixed);
}

} // namespace
} // namespace velyn::test
