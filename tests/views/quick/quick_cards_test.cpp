/*
 * Puts the dashboard cards on a shown view, works them with mouse clicks and taps, and checks what
 * arrived in the settings container, the recorded services and the overlay host. A card's action
 * goes out through the services it was built with, the settings change in the container, and the
 * card follows the container; a change made straight in the container must reach the card the same
 * way. One table of cases runs the same checks over the three quick-option cards, while the
 * outbound-mode cards have tests of their own. A last fixture puts the application controller in
 * place of the recorder. Each test places its card first and lets pending work run before it reads
 * a result that arrives later.
 */
#include "views/quick/card_fixture.h"

#include "app_controller.h"
#include "common/detached.h"
#include "models/config.h"
#include "network/network_items.h"
#include "quick/outbound_mode_cards.h"
#include "quick/quick_option_cards.h"
#include "widgets/cards/common_card.h"
#include "widgets/cards/info_header.h"
#include "widgets/cards/tooltip_text.h"
#include "widgets/list/list_item.h"
#include "widgets/list/radio_group.h"
#include "widgets/sheets.h"

#include <QAccessible>
#include <QCheckBox>

#include <functional>
#include <typeinfo>

namespace velyn::test {
namespace {

// One quick-option card: how to make it, what it switches, and the rows its sheet lists.
struct QuickCase {
    // Labels the trace of a failing loop pass; no check depends on it.
    const char* name;
    // Hands back a card without a parent. place() puts it in the view's layout, and the loops
    // delete it at the end of each pass.
    std::function<QuickOptionCard*(QuickCardServices&)> make;
    // Reads the flag straight from the container, so the stored value is checked apart from what
    // the card shows.
    std::function<bool(ProviderContainer&)> setting;
    // Writes the flag in the container without going through the card, which has to learn of it by
    // itself.
    std::function<void(ProviderContainer&, bool)> setElsewhere;
    QString sheetTitle;
    // Pointers, because a type_info cannot be copied. Their order is the order expected in the
    // sheet.
    QList<const std::type_info*> rows;
};

// The table is built anew on each call, so its titles are in the language loaded at that moment.
// The lambdas capture nothing and take the services or the container as arguments, so a case is
// tied to no one test's fixture.
QList<QuickCase> quickCases() {
    const AppLocalizations& texts = appLocalizations();
    return {
        {"tun", [](QuickCardServices& s) { return new TUNButton(s); },
         [](ProviderContainer& ref) { return ref.read(patchClashConfigProvider).tun.enable; },
         [](ProviderContainer& ref, bool value) {
             // The updater gets the current settings by value and returns the changed copy, so the
             // fields it does not name stay as they were. The two cases below work the same way.
             ref.notifier(patchClashConfigProvider).update([value](ClashConfig c) {
                 c.tun.enable = value;
                 return c;
             });
         },
         texts.tun(), {&typeid(TUNItem), &typeid(AutoSetSystemDnsItem), &typeid(TunStackItem)}},
        {"systemProxy", [](QuickCardServices& s) { return new SystemProxyButton(s); },
         [](ProviderContainer& ref) { return ref.read(networkSettingProvider).systemProxy; },
         [](ProviderContainer& ref, bool value) {
             ref.notifier(networkSettingProvider).update([value](NetworkProps p) {
                 p.systemProxy = value;
                 return p;
             });
         },
         texts.systemProxy(), {&typeid(SystemProxyItem), &typeid(BypassDomainItem)}},
        {"vpn", [](QuickCardServices& s) { return new VpnButton(s); },
         [](ProviderContainer& ref) { return ref.read(vpnSettingProvider).enable; },
         [](ProviderContainer& ref, bool value) {
             ref.notifier(vpnSettingProvider).update([value](VpnProps p) {
                 p.enable = value;
                 return p;
             });
         },
         QStringLiteral("VPN"), {&typeid(VPNItem), &typeid(VpnSystemProxyItem), &typeid(TunStackItem)}},
    };
}

class QuickOptionCardTest : public QuickCardTest {
protected:
    // The rows of the sheet on top, in order.
    QList<QWidget*> sheetRows() const {
        // An empty list when the top layer is no modal sheet or there is no layer, so a caller's
        // check of the row count fails instead of a null layer being followed.
        QList<QWidget*> rows;
        auto* modal = qobject_cast<ModalLayer*>(host->topLayer());
        if (!modal)
            return rows;
        // The search goes through the layer's whole tree in child order, so the result follows the
        // order in which the rows were added and not their positions on screen.
        for (auto* row : modal->findChildren<NetworkSettingItem*>())
            rows.append(row);
        return rows;
    }
};

TEST_F(QuickOptionCardTest, TheSwitchWritesItsSettingAndFollowsChangesMadeElsewhere) {
    for (const QuickCase& c : quickCases()) {
        SCOPED_TRACE(c.name);
        QuickOptionCard* card = place(c.make(services));
        // Taken before the click, so no default is built into the test. TUN starts off and goes
        // false, true, false; the system proxy starts on and goes true, false, true.
        const bool before = c.setting(services.container);
        EXPECT_EQ(card->toggle()->isChecked(), before);

        click(card->toggle());
        EXPECT_EQ(c.setting(services.container), !before);
        EXPECT_EQ(card->toggle()->isChecked(), !before);

        // The tray, the hotkeys or a sheet's row changed it.
        c.setElsewhere(services.container, before);
        // Nothing is flushed in between: the switch has to follow within the container's update
        // itself.
        EXPECT_EQ(card->toggle()->isChecked(), before);
        // Flipping the switch opens no sheet.
        EXPECT_EQ(host->topLayer(), nullptr);
        // The cards share one view and one container, so the finished card goes before the next is
        // placed.
        delete card;
    }
}

TEST_F(QuickOptionCardTest, ATUNWriteChangesOnlyTheEnableFlag) {
    // Sets neighbours of the flag both inside the TUN settings and outside them, so a write that
    // rebuilt either part from its defaults would show in the comparison below.
    services.container.notifier(patchClashConfigProvider).update([](ClashConfig c) {
        c.tun.stack = TunStack::gvisor;
        c.tun.device = QStringLiteral("utun9");
        c.mixedPort = 7899;
        return c;
    });
    const ClashConfig before = services.container.read(patchClashConfigProvider);
    auto* card = place(new TUNButton(services));
    click(card->toggle());

    // The expected document is the old one with a single flag turned on. Comparing whole documents
    // catches a change to any field the comparison covers, not just to the three set above.
    ClashConfig expected = before;
    expected.tun.enable = true;
    EXPECT_EQ(services.container.read(patchClashConfigProvider), expected);
}

TEST_F(QuickOptionCardTest, TappingACardOpensItsSheetWithItsRowsInOrderInBothLayouts) {
    for (const bool narrow : {false, true}) {
        // The width decides the kind of sheet: 420 must give a bottom sheet and 1100 a side sheet.
        // It is set before the card is placed and its sheet opened.
        resizeView(narrow ? 420 : 1100, 760);
        for (const QuickCase& c : quickCases()) {
            SCOPED_TRACE(std::string(c.name) + (narrow ? " narrow" : " wide"));
            QuickOptionCard* card = place(c.make(services));
            // A point near the corner in place of the default centre. The click must not land on
            // the switch, which would flip the setting and open no sheet.
            click(card->card(), QPoint(20, 20));
            settle();

            OverlayLayer* top = host->topLayer();
            ASSERT_NE(top, nullptr);
            if (narrow)
                EXPECT_NE(qobject_cast<BottomSheetLayer*>(top), nullptr);
            else
                EXPECT_NE(qobject_cast<SideSheetLayer*>(top), nullptr);
            auto* frame = top->findChild<AdaptiveSheetScaffold*>();
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->titleLabel()->text(), c.sheetTitle);
            const QList<QWidget*> rows = sheetRows();
            // Stops the test on a different count, since the loop below indexes both lists with
            // the same i.
            ASSERT_EQ(rows.size(), c.rows.size());
            // typeid of the dereferenced pointer gives the widget's actual class, so a row of a
            // derived or sibling class fails too.
            for (qsizetype i = 0; i < rows.size(); ++i)
                EXPECT_EQ(typeid(*rows[i]), *c.rows[i]) << i;

            // The sheet is closed before its card is deleted, and the host must be empty again, or
            // the next pass could take this sheet for its own.
            top->dismiss();
            settle();
            EXPECT_EQ(host->topLayer(), nullptr);
            delete card;
        }
    }
}

TEST_F(QuickOptionCardTest, TheCardsSwitchAndTheSheetsTUNRowShowTheSameValue) {
    auto* card = place(new TUNButton(services));
    click(card->toggle());
    // The row's tap below is meant to turn TUN off, so it has to be on first; otherwise the final
    // false would prove nothing.
    ASSERT_TRUE(card->toggle()->isChecked());
    // Started without being awaited, so the test goes on and can work the sheet while it is open.
    runDetached(card->openSheet(), QStringLiteral("test sheet"));
    settle();
    auto* row = host->topLayer()->findChild<TUNItem*>();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->value());

    // The row writes; the card under the sheet follows.
    row->row()->tap();
    EXPECT_FALSE(row->value());
    EXPECT_FALSE(card->toggle()->isChecked());
    EXPECT_FALSE(services.container.read(patchClashConfigProvider).tun.enable);
}

TEST_F(QuickOptionCardTest, ACardRemovedWhileItsSheetIsOpenLeavesTheSheetWorking) {
    auto* card = place(new SystemProxyButton(services));
    runDetached(card->openSheet(), QStringLiteral("test sheet"));
    settle();
    // The sheet stays open without the card that opened it. Its row must still reach the setting,
    // which lives in the container and not in the card.
    delete card;
    flush();
    auto* row = host->topLayer()->findChild<SystemProxyItem*>();
    ASSERT_NE(row, nullptr);
    row->row()->tap();
    EXPECT_FALSE(services.container.read(networkSettingProvider).systemProxy);
    // Closing also comes after the deletion, so the end of the sheet is run through without its
    // card as well.
    host->topLayer()->dismiss();
    settle();
}

// ---- Outbound mode ----------------------------------------------------------------------------------------

class OutboundModeTest : public QuickCardTest {};

TEST_F(OutboundModeTest, ARowTapChangesTheModeThroughTheControllerAndTheRadiosFollow) {
    auto* card = place(new OutboundMode(services));
    EXPECT_EQ(card->shownMode(), Mode::rule);

    card->row(Mode::global)->tap();
    flush();
    // The recorded list shows that the card asked the services for the change; the setting alone
    // would look the same had the card written it directly.
    EXPECT_EQ(services.modes, QList<Mode>{Mode::global});
    EXPECT_EQ(card->shownMode(), Mode::global);

    // The radio itself chooses the same way.
    auto* radio = card->row(Mode::direct)->findChild<RadioMark*>();
    ASSERT_NE(radio, nullptr);
    // The click lands on the mark inside the row. One press must make one request: if both the
    // mark and the row answered it, direct would be in the list twice.
    click(radio);
    flush();
    EXPECT_EQ(services.modes, (QList<Mode>{Mode::global, Mode::direct}));
    EXPECT_EQ(services.container.read(patchClashConfigProvider).mode, Mode::direct);
    EXPECT_EQ(card->shownMode(), Mode::direct);
}

// The rows are one set of choices under the card's title, each read once, as a radio checked for the mode in
// force; the radio drawn in a row is only its picture.
TEST_F(OutboundModeTest, TheRowsAreOneGroupNamedByTheCardsTitleEachReadOnceAsARadio) {
    auto* card = place(new OutboundMode(services));
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(card->group());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), card->findChild<InfoHeader*>()->title()->text());
    // Two empty strings would pass the comparison above, so the name must also hold text.
    EXPECT_FALSE(group->text(QAccessible::Name).isEmpty());
    int radios = 0;
    for (int i = 0; i < group->childCount(); ++i) {
        QAccessibleInterface* row = group->child(i);
        // The group may have other children, such as plain containers, so they are skipped. The
        // count after the loop keeps the test from passing when no radio was found.
        if (row->role() != QAccessible::RadioButton)
            continue;
        ++radios;
        const auto* item = qobject_cast<const ListItem*>(row->object());
        ASSERT_NE(item, nullptr);
        // Checked must be true for the rule row and false for the other two, since rule is the
        // mode in force at the start.
        EXPECT_EQ(row->state().checked, item == card->row(Mode::rule)) << item->objectName().toStdString();
        EXPECT_NE(QAccessible::queryAccessibleInterface(item->leading())->role(), QAccessible::RadioButton);
    }
    EXPECT_EQ(radios, 3);
}

TEST_F(OutboundModeTest, PressingTheSelectedRadioAgainKeepsTheModeAndItsRadio) {
    auto* card = place(new OutboundMode(services));
    auto* radio = card->row(Mode::rule)->findChild<RadioMark*>();
    ASSERT_TRUE(radio->isSelected());
    click(radio);
    flush();
    // Choosing the mode already in force asks the services for nothing, and the mark must not
    // clear itself as a toggle would.
    EXPECT_TRUE(services.modes.isEmpty());
    EXPECT_EQ(card->shownMode(), Mode::rule);
    EXPECT_TRUE(radio->isSelected());
}

TEST_F(OutboundModeTest, AChoiceTheControllerDoesNotTakeFallsBackToTheModeInForce) {
    // The recorder still notes the request but leaves the settings alone. The container stays at
    // rule, so a card that kept its own pick would go on showing global.
    services.takeModes = false;
    auto* card = place(new OutboundMode(services));
    click(card->row(Mode::global)->findChild<RadioMark*>());
    flush();
    EXPECT_EQ(services.modes, QList<Mode>{Mode::global});
    EXPECT_EQ(card->shownMode(), Mode::rule);
}

TEST_F(OutboundModeTest, BothCardsFollowAModeChangedElsewhere) {
    auto* radios = place(new OutboundMode(services));
    auto* segments = place(new OutboundModeV2(services));
    // Starting from rule, each step of this order is a real change: global, direct, then rule
    // again.
    for (const Mode mode : {Mode::global, Mode::direct, Mode::rule}) {
        services.container.notifier(patchClashConfigProvider).update([mode](ClashConfig c) {
            c.mode = mode;
            return c;
        });
        EXPECT_EQ(radios->shownMode(), mode);
        EXPECT_EQ(segments->mode(), mode);
        EXPECT_EQ(segments->tabBar()->highlightedKey(), mode);
    }
    // A card that follows a change must not send it back to the services as a new choice.
    EXPECT_TRUE(services.modes.isEmpty());
}

TEST_F(OutboundModeTest, TheSegmentedCardChangesTheModeAndTakesItsColours) {
    auto* card = place(new OutboundModeV2(services));
    // Rule comes last because it is in force at the start. Each click then picks a new mode, and
    // the list read by last() has an entry from the first pass on.
    for (const Mode mode : {Mode::direct, Mode::global, Mode::rule}) {
        SCOPED_TRACE(enumName(mode));
        click(card->tabBar(), card->tabBar()->segmentRect(mode).center().toPoint());
        // The manual clock does not move by itself, so half a second is ticked off before the
        // colours are read.
        tick(std::chrono::milliseconds(500));
        flush();
        EXPECT_EQ(services.modes.last(), mode);
        EXPECT_EQ(card->mode(), mode);

        // The strip scales the mode colour's own alpha instead of setting a fixed one: an alpha of
        // 1.0 becomes 0.5, and 0.8 would become 0.4.
        QColor half = OutboundModeV2::modeColor(mode);
        half.setAlphaF(half.alphaF() * 0.5f);
        EXPECT_EQ(card->stripColor(), half);
        for (const auto& option : card->tabBar()->options()) {
            const bool selected = option.content.label == modeLabel(mode);
            // The selected segment alone carries a colour of its own; the others leave the
            // optional empty, which is why the value is read just under the condition.
            EXPECT_EQ(option.content.color.has_value(), selected) << option.content.label.toStdString();
            if (selected) {
                EXPECT_EQ(*option.content.color, OutboundModeV2::textColor(mode));
            }
        }
    }
    // The labels are the catalogue's names of the modes, in order.
    QStringList labels;
    for (const auto& option : card->tabBar()->options())
        labels << option.content.label;
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Rule"), QStringLiteral("Global"), QStringLiteral("Direct")}));
}

TEST_F(OutboundModeTest, ACardClosedWhileTheModeChangesIsNotTouchedAfter) {
    services.modeGate.emplace();
    auto* radios = place(new OutboundMode(services));
    auto* segments = place(new OutboundModeV2(services));
    radios->row(Mode::global)->tap();
    click(segments->tabBar(), segments->tabBar()->segmentRect(Mode::direct).center().toPoint());
    flush();
    // The recorder notes a mode before it waits at the gate, so two entries mean that both changes
    // are under way when the cards are deleted.
    ASSERT_EQ(services.modes.size(), 2);
    delete radios;
    delete segments;
    flush();

    services.modeGate->complete();
    flush();
    // The changes themselves outlive the cards. Global and then direct are written once the gate
    // opens, so direct is what stays.
    EXPECT_EQ(services.container.read(patchClashConfigProvider).mode, Mode::direct);
}

TEST_F(OutboundModeTest, TheRadioCardIsTwoGridRowsHighAndTheOthersOne) {
    // place() lets the layout run before it returns, so these are laid-out heights. The radio
    // card's 174 is 14 more than two cards of 80.
    EXPECT_EQ(place(new OutboundMode(services))->height(), 174);
    EXPECT_EQ(place(new OutboundModeV2(services))->height(), 80);
    EXPECT_EQ(place(new VpnButton(services))->height(), 80);
}

} // namespace
} // namespace velyn::test

namespace velyn::test {
namespace {

// The cards on the program's own services: the application controller over the test's container.
class ProgramQuickServicesTest : public QuickCardTest {
protected:
    // The base comes first, as it makes the view's column; the controller is then tied to the
    // container that the test reads.
    void SetUp() override {
        QuickCardTest::SetUp();
        app.attachWithoutInit(services.container);
    }

    AppController app;
    // Built from app, so it has to be declared after it; the container comes from the base class
    // and exists before both.
    AppQuickCardServices program{app, services.container};
};

TEST_F(ProgramQuickServicesTest, ChoosingAModeGoesThroughTheControllerWhichAlsoAsksForAnAddressCheck) {
    auto* card = place(new OutboundModeV2(program));
    // The counter's start is not assumed. The check at the end wants exactly one more, so a choice
    // that asked twice would fail as well.
    const qint64 checksBefore = services.container.read(checkIpNumProvider);
    click(card->tabBar(), card->tabBar()->segmentRect(Mode::global).center().toPoint());
    tick(std::chrono::milliseconds(500));
    flush();
    EXPECT_EQ(services.container.read(patchClashConfigProvider).mode, Mode::global);
    EXPECT_EQ(card->mode(), Mode::global);
    EXPECT_EQ(services.container.read(checkIpNumProvider), checksBefore + 1);
}

} // namespace
} // namespace velyn::test

namespace velyn::test {
namespace {

TEST_F(QuickCardTest, CardsTakeTheNewLanguageWhenItChanges) {
    auto* tun = place(new TUNButton(services));
    auto* segments = place(new OutboundModeV2(services));
    auto* radios = place(new OutboundMode(services));
    // The cards are already built, so they have to replace texts they are showing, not just pick
    // up the new language when made.
    AppLocalizations::load(MessageLocale{QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")});
    flush();
    const AppLocalizations& texts = appLocalizations();
    // Were the Chinese title also TUN, the title check below would pass for a card that had
    // changed nothing.
    ASSERT_NE(texts.tun(), QStringLiteral("TUN"));
    EXPECT_EQ(tun->card()->header()->title()->text(), texts.tun());
    EXPECT_EQ(tun->optionsLabel()->text(), texts.options());
    EXPECT_EQ(segments->tabBar()->options().first().content.label, texts.lookupText(QStringLiteral("rule")));
    EXPECT_EQ(radios->card()->header()->title()->text(), texts.outboundMode());
    // The segments, under no title of their own, are read as one set named as the radio card's title.
    QAccessibleInterface* choices = QAccessible::queryAccessibleInterface(segments->tabBar())->child(0)->parent();
    EXPECT_EQ(choices->role(), QAccessible::Grouping);
    EXPECT_EQ(choices->text(QAccessible::Name), texts.outboundMode());
    // The loaded language is shared by the whole process. Other tests here expect English labels
    // such as Rule, so it is put back.
    AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
}

} // namespace
} // namespace velyn::test
