/*
 * Checks how key combinations are captured, named, stored and refused, and how the application
 * page offers a text scale and leads to the hotkeys page. A key press becomes a usage code plus a
 * set of modifiers in a HotKeyAction, and the list in hotKeyActionsProvider holds at most one
 * combination for an action in these tests. Some tests go through the dialog with clicks and key
 * presses, while the refusal rules are tested by calling apply directly. Dialogs and pages open on
 * layers, so settle has to run after a click before the new widget is looked up.
 */
#include "views/settings/settings_fixture.h"

#include "views/settings/application/application_setting_view.h"
#include "views/settings/application/hotkeys_view.h"
#include "widgets/common_dialog.h"
#include "widgets/list/list_item.h"
#include "widgets/list/options_dialog.h"
#include "widgets/navigator.h"

namespace velyn::test {
namespace {

// Builds the value that both the calls to apply and the comparisons with the stored list use.
HotKeyAction combination(HotAction action, qint64 usage, OrderedSet<KeyboardModifier> modifiers) {
    HotKeyAction hotkey;
    hotkey.action = action;
    hotkey.key = usage;
    hotkey.modifiers = std::move(modifiers);
    return hotkey;
}

// Letters run on from A, so Z is 0x04 plus 25, which is 0x1D. Digits run from 1 to 9 with 0 last,
// at 0x27, unlike Qt's key values where 0 comes before 1. Modifier keys and Escape have no code,
// so they cannot be the main key of a combination.
TEST(HotkeyKeys, KeysMapToTheirUsageCodesAndBackToTheirLabels) {
    struct Case {
        int key;
        std::optional<qint64> usage;
        const char* label;
    };
    const Case cases[] = {
        {Qt::Key_A, 0x04, "A"},      {Qt::Key_Z, 0x1D, "Z"},       {Qt::Key_1, 0x1E, "1"},
        {Qt::Key_9, 0x26, "9"},      {Qt::Key_0, 0x27, "0"},       {Qt::Key_F1, 0x3A, "F1"},
        {Qt::Key_F12, 0x45, "F12"},  {Qt::Key_Space, 0x2C, "Space"}, {Qt::Key_Up, 0x52, "↑"},
        {Qt::Key_Shift, std::nullopt, ""}, {Qt::Key_Control, std::nullopt, ""}, {Qt::Key_Escape, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(usageCodeForQtKey(c.key), c.usage);
        // The way back is tested only for keys that have a code; the optional must not be
        // dereferenced otherwise.
        if (c.usage) {
            EXPECT_EQ(labelForUsageCode(*c.usage), QString::fromUtf8(c.label));
        }
    }
    // Shift is given first but Ctrl is written first: the text has its own fixed order of
    // modifiers.
    EXPECT_EQ(hotkeyText(combination(HotAction::start, 0x04, {KeyboardModifier::shift, KeyboardModifier::control})),
              QStringLiteral("Ctrl+Shift+A"));
}

class HotkeysTest : public SettingsTest {
protected:
    HotkeysView* openPage() { return page = addPage<HotkeysView>(); }
    // Reads the provider at each call, so a result taken before a change is not updated by it.
    QList<HotKeyAction> stored() { return fake.container.read(hotKeyActionsProvider); }

    HotkeysView* page = nullptr;
};

TEST_F(HotkeysTest, ACombinationIsTypedIntoTheDialogAndStoredForItsAction) {
    openPage();
    EXPECT_EQ(page->shownCombination(HotAction::view), QStringLiteral("No hotkey"));
    click(page->row(HotAction::view));
    settle();
    auto* capture = find<HotkeyCapture>(QStringLiteral("hotkeyCapture"));
    ASSERT_NE(capture, nullptr);
    QTest::keyClick(capture, Qt::Key_Shift, Qt::ShiftModifier); // a modifier alone is not kept
    // Replaces nothing, since the Shift press before it left no key; the text below therefore has
    // no Shift in it.
    QTest::keyClick(capture, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(capture->shownText()->text(), QStringLiteral("Ctrl+Alt+K"));
    click(find(QStringLiteral("confirmHotkey")));
    settle();
    ASSERT_EQ(stored().size(), 1);
    // K is ten letters after A, so its code is 0x04 plus 10, which is 0x0E.
    EXPECT_EQ(stored()[0], combination(HotAction::view, 0x0E, {KeyboardModifier::control, KeyboardModifier::alt}));
    EXPECT_EQ(page->shownCombination(HotAction::view), QStringLiteral("Ctrl+Alt+K"));

    // Cleared from its dialog.
    click(page->row(HotAction::view));
    settle();
    click(find(QStringLiteral("clearHotkey")));
    settle();
    // Clearing removes the entry from the list instead of keeping one without a key.
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(page->shownCombination(HotAction::view), QStringLiteral("No hotkey"));
}

TEST_F(HotkeysTest, AKeyWithoutModifierOrTakenByAnotherActionIsRefused) {
    openPage();
    // Takes Meta with code 0x04 for start. The next call fails because another action wants the
    // same pair, and the one after it because its modifier set is empty.
    ASSERT_TRUE(page->apply(combination(HotAction::start, 0x04, {KeyboardModifier::meta})));
    EXPECT_FALSE(page->apply(combination(HotAction::tun, 0x04, {KeyboardModifier::meta})));
    EXPECT_FALSE(page->apply(combination(HotAction::tun, 0x05, {})));
    // One message for each refusal, in the order of the calls; the accepted combination adds none.
    EXPECT_EQ(fake.messages, (QStringList{QStringLiteral("Hotkey conflict"), QStringLiteral("Please enter a valid hotkey")}));
    EXPECT_EQ(stored(), QList<HotKeyAction>{combination(HotAction::start, 0x04, {KeyboardModifier::meta})});
    // The same action takes a new combination in place of its old one.
    ASSERT_TRUE(page->apply(combination(HotAction::start, 0x05, {KeyboardModifier::alt})));
    // The list still has one entry: the new combination replaced the old one and was not appended
    // to it.
    EXPECT_EQ(stored(), QList<HotKeyAction>{combination(HotAction::start, 0x05, {KeyboardModifier::alt})});
}

class ApplicationExtrasTest : public SettingsTest {
protected:
    ApplicationSettingView* openPage() { return page = addPage<ApplicationSettingView>(); }
    QString subtitleOf(ListItem* row) const {
        const QList<QLabel*> labels = row->findChildren<QLabel*>();
        // Takes the second label found in the row as the subtitle, which relies on the title's
        // label coming first. A row with fewer labels gives an empty string.
        return labels.size() >= 2 ? labels[1]->text() : QString();
    }
    ApplicationSettingView* page = nullptr;
};

TEST_F(ApplicationExtrasTest, TheTextScaleRowOffersThePlatformsOrAFixedScale) {
    openPage();
    EXPECT_EQ(subtitleOf(page->textScaleRow()), QStringLiteral("System"));
    click(page->textScaleRow());
    settle();
    auto* dialog = root->findChild<CommonDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The options in order; picking 120 % stores it, on.
    QStringList labels;
    for (int percent : ApplicationSettingView::textScaleChoices())
        labels << ApplicationSettingView::textScaleLabel(percent);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("System"), QStringLiteral("80%"), QStringLiteral("90%"),
                                   QStringLiteral("100%"), QStringLiteral("110%"), QStringLiteral("120%"),
                                   QStringLiteral("130%"), QStringLiteral("140%")}));
    // Closes the dialog with the value of an option instead of clicking it. The std::any holds an
    // int percentage, and 120 is stored as the factor 1.2.
    closeWith(dialog, std::any(120));
    settle();
    EXPECT_TRUE(fake.container.read(themeSettingProvider).textScale.enable);
    EXPECT_DOUBLE_EQ(fake.container.read(themeSettingProvider).textScale.scale, 1.2);
    EXPECT_EQ(subtitleOf(page->textScaleRow()), QStringLiteral("120%"));

    click(page->textScaleRow());
    settle();
    // A new dialog opened with the second click, so it is looked up again. The value 0 is the
    // System option: it turns the fixed scale off.
    closeWith(root->findChild<CommonDialog*>(), std::any(0));
    settle();
    EXPECT_FALSE(fake.container.read(themeSettingProvider).textScale.enable);
    EXPECT_EQ(subtitleOf(page->textScaleRow()), QStringLiteral("System"));
}

TEST_F(ApplicationExtrasTest, TheHotkeysRowOpensTheHotkeysPage) {
    openPage();
    click(page->hotkeysRow());
    settle();
    // Works for an empty overlay too, because the cast of a null layer gives null and the
    // assertion stops the test there.
    auto* layer = qobject_cast<PageLayer*>(overlay->topLayer());
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(qobject_cast<HotkeysView*>(layer->page()), nullptr);
}

} // namespace
} // namespace velyn::test
