/*
 * Checks the mode selector, the TUN switch and the help sheet both open. The cards are one-way: a
 * tap is recorded as a request and changes nothing on screen, and the display moves when a test
 * writes the configuration or the TUN state itself. That split lets the tests tell a request from
 * its result. Sheets live in the overlay and not in the card, so they are looked up there and need
 * time to pass before their opening or closing is finished. Keyboard and accessibility tests cover
 * the same buttons without the mouse.
 */
#include "card_fixture.h"

#include "dashboard/cards/mode_cards.h"
#include "dashboard/cards/mode_help_sheet.h"
#include "support/accessibility_events.h"
#include "widgets/accessibility/focus_ring.h"
#include "widgets/sheets.h"

#include <QAccessible>
#include <QCheckBox>
#include <QScrollArea>

namespace velyn::test {
namespace {

class ModeCardsTest : public CardTest {
protected:
    // Writes the configuration directly, past the recorded requests, so services.calls stays empty
    // unless the card itself asks for something.
    void setMode(Mode mode) {
        services.setConfig([mode](ClashConfig config) { return with(config, &ClashConfig::mode, mode); });
    }
    void setTun(bool enable) {
        services.setConfig([enable](ClashConfig config) {
            // The TUN settings are copied and one flag is changed, so the other TUN settings stay
            // as they were.
            Tun tun = config.tun;
            tun.enable = enable;
            return with(config, &ClashConfig::tun, tun);
        });
    }
    // This is what is in force, apart from what the configuration wishes. The card shows on when
    // both are true: a wish without force is off, and force without a wish is off too.
    void setRealTun(bool inForce) { services.container.notifier(realTunEnableProvider).setState(inForce); }
    // Finds the first bottom sheet in the overlay that isn't on its way out. A sheet still sliding
    // away may remain in the list, so it is skipped, and null means no open sheet.
    BottomSheetLayer* openSheet() {
        for (OverlayLayer* layer : overlay->layers()) {
            if (auto* sheet = qobject_cast<BottomSheetLayer*>(layer); sheet && !sheet->isClosing())
                return sheet;
        }
        return nullptr;
    }
};

TEST_F(ModeCardsTest, TheSelectionFollowsTheConfigurationsModeWhereverItChanges) {
    auto* card = place(new ProxyModeCard(services));
    EXPECT_TRUE(card->ruleButton()->isSelected());
    EXPECT_FALSE(card->globalButton()->isSelected());
    EXPECT_EQ(card->ruleButton()->text(), QStringLiteral("Rule Mode"));
    EXPECT_EQ(card->globalButton()->text(), QStringLiteral("Global Mode"));

    setMode(Mode::global);
    // The selection switches at once, while the fill is animated; that is why the fill values are
    // read after the tick.
    EXPECT_FALSE(card->ruleButton()->isSelected());
    EXPECT_TRUE(card->globalButton()->isSelected());
    tick(200ms);
    EXPECT_DOUBLE_EQ(card->globalButton()->fillValue(), 1.0);
    EXPECT_DOUBLE_EQ(card->ruleButton()->fillValue(), 0.0);

    // Direct has no button of its own, so neither half may stay selected.
    setMode(Mode::direct);
    EXPECT_FALSE(card->ruleButton()->isSelected());
    EXPECT_FALSE(card->globalButton()->isSelected());
    EXPECT_TRUE(services.calls.isEmpty()) << "following the state asks for nothing";
}

TEST_F(ModeCardsTest, TapsAskTheControllerForTheirModeAlsoWhenItIsTheModeAlready) {
    auto* card = place(new ProxyModeCard(services));
    click(card->globalButton());
    // The first tap was only recorded, so the mode is still rule here: this is the tap on the mode
    // already in force, and it must be passed on as well.
    click(card->ruleButton());
    setMode(Mode::direct);
    click(card->ruleButton());
    EXPECT_EQ(services.calls,
              (QStringList{QStringLiteral("changeMode(global)"), QStringLiteral("changeMode(rule)"),
                           QStringLiteral("changeMode(rule)")}));
    // The card shows what the configuration says, not what was tapped.
    EXPECT_FALSE(card->ruleButton()->isSelected());
}

TEST_F(ModeCardsTest, TheModeHalvesAnswerTheKeyboard) {
    auto* card = place(new ProxyModeCard(services));
    // Key focus needs an active window; without it setFocus would not take effect and the key
    // would prove nothing.
    root->activateWindow();
    card->globalButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card->globalButton(), Qt::Key_Space);
    flush();
    EXPECT_EQ(services.calls, QStringList{QStringLiteral("changeMode(global)")});
    // A click does not take the focus (no ring is left behind).
    click(card->ruleButton());
    EXPECT_FALSE(card->ruleButton()->hasFocus());
}

// The two halves are one set of choices: read as radio buttons, checked as the mode in force is, each
// change told; the arrow keys move between them with the ring, Return or Space asks for the mode.
TEST_F(ModeCardsTest, TheModeHalvesAreRadioChoicesTheArrowKeysMoveBetween) {
    // Created before the card, so no announcement is missed; it is cleared later to look at the
    // mode change alone.
    velyn::testing::AccessibilityEventLog told;
    auto* card = place(new ProxyModeCard(services));
    QApplication::setActiveWindow(root->window());
    QAccessibleInterface* rule = QAccessible::queryAccessibleInterface(card->ruleButton());
    QAccessibleInterface* global = QAccessible::queryAccessibleInterface(card->globalButton());
    // Both are used without further checks below, so the test has to stop here if either is
    // missing.
    ASSERT_TRUE(rule && global);
    EXPECT_EQ(rule->role(), QAccessible::RadioButton);
    EXPECT_TRUE(rule->state().checkable);
    EXPECT_TRUE(rule->state().checked);
    EXPECT_FALSE(global->state().checked);

    root->activateWindow();
    card->ruleButton()->setFocus(Qt::TabFocusReason);
    // The arrow moves the focus but chooses nothing: after Return the list holds one request, so
    // moving added none.
    QTest::keyClick(card->ruleButton(), Qt::Key_Right);
    flush();
    ASSERT_TRUE(card->globalButton()->hasFocus());
    EXPECT_EQ(FocusRing::target(), card->globalButton());
    QTest::keyClick(card->globalButton(), Qt::Key_Return);
    flush();
    EXPECT_EQ(services.calls, QStringList{QStringLiteral("changeMode(global)")});

    // The controller's answer reaches the card: the states follow and are told.
    told.clear();
    setMode(Mode::global);
    // The interfaces fetched at the start are asked again; state() is read anew on each call and
    // so shows the new mode.
    EXPECT_TRUE(global->state().checked);
    EXPECT_FALSE(rule->state().checked);
    EXPECT_TRUE(told.toldChoiceChange(card->globalButton()));
    EXPECT_TRUE(told.toldChoiceChange(card->ruleButton()));

    QTest::keyClick(card->globalButton(), Qt::Key_Left);
    flush();
    ASSERT_TRUE(card->ruleButton()->hasFocus());
    QTest::keyClick(card->ruleButton(), Qt::Key_Space);
    flush();
    EXPECT_EQ(services.calls.last(), QStringLiteral("changeMode(rule)"));
}

// The halves are read as one radio group named by the card's title, in the language in force; the help
// button is no choice and stands outside it.
TEST_F(ModeCardsTest, TheModeHalvesAreOneRadioGroupNamedByTheCardsTitle) {
    auto* card = place(new ProxyModeCard(services));
    QAccessibleInterface* rule = QAccessible::queryAccessibleInterface(card->ruleButton());
    QAccessibleInterface* group = rule->parent();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Outbound mode"));
    QList<QObject*> members;
    // Walking the whole group checks order and membership together: an extra child, such as the
    // help button, would make the lists differ.
    for (int index = 0; index < group->childCount(); ++index)
        members.append(group->child(index)->object());
    EXPECT_EQ(members, (QList<QObject*>{card->ruleButton(), card->globalButton()}));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card->globalButton())->parent()->object(), group->object());
}

TEST_F(ModeCardsTest, TheTunSwitchAsksForAFlipEachTimeAndFollowsWhatIsInForce) {
    auto* card = place(new TunToggleCard(services));
    EXPECT_FALSE(card->isInForce());
    EXPECT_EQ(card->titleText(), QStringLiteral("TUN Mode"));
    EXPECT_EQ(card->stateText(), QStringLiteral("Disabled"));

    click(card->toggle());
    // The switch is still off after the first tap, as no configuration came back, so the second
    // tap is a request for a flip again.
    click(card->toggle());
    EXPECT_EQ(services.calls, (QStringList{QStringLiteral("updateTun"), QStringLiteral("updateTun")}));
    EXPECT_FALSE(card->toggle()->isChecked()) << "the switch waits for the configuration";

    // The wish and the force have to be set together for the switch to turn on.
    setTun(true);
    setRealTun(true);
    EXPECT_TRUE(card->toggle()->isChecked());
    EXPECT_EQ(card->stateText(), QStringLiteral("Enabled"));
    click(card->toggle());
    EXPECT_EQ(services.calls.size(), 3);
    EXPECT_TRUE(card->toggle()->isChecked());
    // Taking back the wish is enough to show off, even though the in-force state is still true
    // here.
    setTun(false);
    EXPECT_FALSE(card->toggle()->isChecked());
    EXPECT_EQ(card->stateText(), QStringLiteral("Disabled"));
}

// TUN wanted but the core without its rights: the card says off, and turning it on asks for the rights
// again instead of taking the wish back.
TEST_F(ModeCardsTest, TunWantedWithoutTheRightsShowsOffAndTheSwitchAsksAgain) {
    // Set before the card is built, so this also checks what the card reads at the start, not just
    // what it hears later.
    setTun(true);
    auto* card = place(new TunToggleCard(services));
    EXPECT_FALSE(card->isInForce());
    EXPECT_FALSE(card->toggle()->isChecked());
    EXPECT_EQ(card->stateText(), QStringLiteral("Disabled"));

    // The configuration already wants TUN. A plain flip would turn the wish from true to false, so
    // the card has to send a different request here.
    click(card->toggle());
    EXPECT_EQ(services.calls, QStringList{QStringLiteral("retryTun")});
    EXPECT_FALSE(card->toggle()->isChecked());

    setRealTun(true);
    EXPECT_TRUE(card->toggle()->isChecked());
    EXPECT_EQ(card->stateText(), QStringLiteral("Enabled"));
    setRealTun(false);
    EXPECT_FALSE(card->toggle()->isChecked()) << "the rights went: TUN is off again";
}

TEST_F(ModeCardsTest, TheHelpMarkOpensTheHelpSheetWhichClosesOnATapOutside) {
    auto* card = place(new ProxyModeCard(services));
    ModeHelpButton* help = card->helpButton();
    EXPECT_EQ(help->accessibleName(), QStringLiteral("Which mode should I use?"));
    EXPECT_EQ(help->size(), QSize(36, 36));

    click(help);
    // Lets the opening animation end; before that the panel is still moving and its geometry would
    // be wrong.
    tick(300ms);
    BottomSheetLayer* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QWidget* panel = sheet->panel();
    // QRect::bottom() is the last row inside: in a sheet layer 600 high a panel at the bottom ends
    // at 599.
    EXPECT_EQ(panel->geometry().bottom(), sheet->height() - 1) << "at the bottom";
    EXPECT_LE(panel->height(), int(sheet->height() * 0.9));
    EXPECT_EQ(panel->width(), sheet->width());
    QStringList texts;
    // The texts are gathered in the order of the panel's children, so the list checks both wording
    // and sequence: the title, then a heading and a body for each of three modes.
    for (const SpacedText* text : panel->findChildren<SpacedText*>())
        texts << text->text();
    const AppLocalizations& l10n = appLocalizations();
    EXPECT_EQ(texts,
              (QStringList{l10n.modeHelpTitle(), l10n.ruleMode(), l10n.ruleModeHelpBody(), l10n.globalMode(),
                           l10n.globalModeHelpBody(), l10n.tunMode(), l10n.tunModeHelpBody()}));

    // A tap on the sheet itself keeps it; one above it closes it.
    click(panel, QPoint(panel->width() / 2, 40));
    tick(300ms);
    EXPECT_EQ(openSheet(), sheet);
    // The panel takes at most 0.9 of the height and sits at the bottom, so in a layer 600 high at
    // least the top 60 rows are free, and row 5 is outside it.
    click(sheet, QPoint(sheet->width() / 2, 5));
    tick(300ms);
    EXPECT_EQ(openSheet(), nullptr);
}

TEST_F(ModeCardsTest, TheHelpSheetClosesWhenDraggedDownFarEnoughAndSpringsBackOtherwise) {
    auto* card = place(new TunToggleCard(services));
    click(card->helpButton());
    tick(300ms);
    BottomSheetLayer* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The resting place, taken after the animation, against which both drags are measured.
    const int openTop = sheet->panel()->y();

    sheet->dragBy(20);
    EXPECT_EQ(sheet->panel()->y(), openTop + 20);
    sheet->endDrag();
    // Read without a tick: after a short drag the panel's position is back as soon as the drag
    // ends.
    EXPECT_EQ(sheet->panel()->y(), openTop);

    // The distance is a share of the sheet's height: 120 for a sheet of 400. The limit for closing
    // lies somewhere between the 20 above and this.
    sheet->dragBy(sheet->sheetHeight() * 0.3);
    sheet->endDrag();
    tick(300ms);
    EXPECT_EQ(openSheet(), nullptr);
}

TEST_F(ModeCardsTest, ACardClosedWhileItsSheetIsOpenLeavesTheSheetWorking) {
    auto* card = place(new ProxyModeCard(services));
    click(card->helpButton());
    tick(300ms);
    ASSERT_NE(openSheet(), nullptr);
    // The sheet must not rely on the card that opened it. Flushing first lets pending work run
    // with the card gone, and then the sheet is fetched from the overlay again and dismissed.
    delete card;
    flush();
    openSheet()->dismiss();
    tick(300ms);
    EXPECT_EQ(openSheet(), nullptr);
}

} // namespace
} // namespace velyn::test
