/*
 * Shows small windows of painted controls and checks them from outside: what `QAccessible`
 * interfaces report of them, which keys click them, and which widget the focus ring surrounds. The
 * first test lays out two of the toolkit's buttons with a widget that states its facts and one
 * that only paints text, shows the window, then queries each through its interface. The keyboard
 * tests activate their window before moving focus, since `hasFocus()` is true only inside an
 * active window.
 */
#include "widgets/accessibility/accessible_element.h"
#include "widgets/accessibility/focus_ring.h"
#include "widgets/accessibility/painted_text.h"
#include "widgets/busy_button.h"
#include "widgets/scaffold/app_bar_button.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QToolButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>

namespace {

using namespace velyn;

// A painted figure that states its facts, as the connect button and the figure cards do.
class Figure final : public QWidget, public AccessibleElement {
public:
    QString label = QStringLiteral("Latency");
    // Set only by `accessiblePress`, so a true value proves that the accessible action reached the
    // widget.
    bool pressed = false;

    // The value is given twice because it is read by two routes: `valueText` comes back as the
    // interface's Value text, `value` as the number of its value interface.
    AccessibleFacts accessibleFacts() const override {
        AccessibleFacts facts;
        facts.role = QAccessible::Button;
        facts.name = label;
        facts.valueText = QStringLiteral("52ms");
        facts.value = 0.5;
        facts.busy = true;
        return facts;
    }
    bool hasAccessiblePress() const override { return true; }
    void accessiblePress() override { pressed = true; }
};

// A painted text without a meta-object of its own.
class Caption final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The string goes to the painter alone and no property holds it, so the name expected of
        // this widget has to come from its painting.
        painter.drawText(rect(), Qt::AlignLeft, QStringLiteral("Nodes updated just now"));
    }
};

TEST(Accessibility, PaintedElementsReadWithRoleNameStateValueAndActions) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* back = new AppBarButton(bar_glyphs::back);
    back->setLabel([] { return QStringLiteral("Back"); });
    auto* busy = new BusyButton(BusyButton::Kind::filled, Qt::blue, 40);
    // The ampersand marks a mnemonic and is not part of the label; the name read below is
    // "Continue".
    busy->setText(QStringLiteral("&Continue"));
    busy->setBusy(true);
    auto* figure = new Figure;
    auto* caption = new Caption;
    for (QWidget* widget : {static_cast<QWidget*>(back), static_cast<QWidget*>(busy), static_cast<QWidget*>(figure),
                            static_cast<QWidget*>(caption)})
        layout->addWidget(widget);
    // A bare QWidget has no size hint, so without a minimum the layout could leave the caption no
    // room to paint in.
    caption->setMinimumSize(200, 20);
    window.resize(600, 60);
    window.show();
    QApplication::processEvents();

    QAccessibleInterface* backFace = QAccessible::queryAccessibleInterface(back);
    ASSERT_NE(backFace, nullptr);
    EXPECT_EQ(backFace->role(), QAccessible::Button);
    EXPECT_EQ(backFace->text(QAccessible::Name), QStringLiteral("Back"));

    QAccessibleInterface* busyFace = QAccessible::queryAccessibleInterface(busy);
    EXPECT_EQ(busyFace->text(QAccessible::Name), QStringLiteral("Continue"));
    EXPECT_TRUE(busyFace->state().busy);

    QAccessibleInterface* figureFace = QAccessible::queryAccessibleInterface(figure);
    EXPECT_EQ(figureFace->role(), QAccessible::Button);
    EXPECT_EQ(figureFace->text(QAccessible::Name), QStringLiteral("Latency"));
    EXPECT_EQ(figureFace->text(QAccessible::Value), QStringLiteral("52ms"));
    EXPECT_TRUE(figureFace->state().busy);
    // The value interface is dereferenced next, so a missing one has to end the test here.
    ASSERT_NE(figureFace->valueInterface(), nullptr);
    EXPECT_DOUBLE_EQ(figureFace->valueInterface()->currentValue().toDouble(), 0.5);
    figureFace->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(figure->pressed);

    QAccessibleInterface* captionFace = QAccessible::queryAccessibleInterface(caption);
    EXPECT_EQ(captionFace->role(), QAccessible::StaticText);
    EXPECT_EQ(captionFace->text(QAccessible::Name), QStringLiteral("Nodes updated just now"));
    // Comparing the whole list also catches a text collected twice.
    EXPECT_EQ(paintedTexts(caption), QStringList{QStringLiteral("Nodes updated just now")});
}

// Return and Enter press every button as Space does (Qt's own take only Space), once a key press; a push
// button that is a dialog's default keeps Qt's handling.
TEST(Accessibility, ReturnAndEnterPressEveryButtonAsSpaceDoes) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* busy = new BusyButton(BusyButton::Kind::outlined, Qt::blue, 40);
    busy->setText(QStringLiteral("Direct"));
    auto* icon = new AppBarButton(bar_glyphs::back);
    auto* check = new QCheckBox(QStringLiteral("Switch"));
    auto* tool = new QToolButton;
    tool->setText(QStringLiteral("Tool"));
    const QList<QAbstractButton*> buttons{busy, icon, check, tool};
    for (QAbstractButton* button : buttons)
        layout->addWidget(button);
    window.show();
    QApplication::setActiveWindow(&window);

    for (QAbstractButton* button : buttons) {
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus()) << button->metaObject()->className();
        QTest::keyClick(button, Qt::Key_Return);
        // Enter on the keypad is a key code of its own, apart from Return, so it is sent
        // separately.
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(button, Qt::Key_Space);
        // A held key repeats its press: not a new press of the button.
        QTest::keyEvent(QTest::KeyAction::Press, button, Qt::Key_Return, Qt::NoModifier, -1);
        // The last argument marks the event as auto-repeat, which is what tells a held key from a
        // second press.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(button, &repeat);
        QTest::keyEvent(QTest::KeyAction::Release, button, Qt::Key_Return, Qt::NoModifier, -1);
        // Return, Enter and Space give three clicks, the held Return a fourth; its repeat adds
        // none.
        EXPECT_EQ(clicks, 4) << button->metaObject()->className();
    }
    // Each click toggles the box: on, off, on, off.
    EXPECT_FALSE(check->isChecked()) << "four presses of a switch leave it as it was";
}

TEST(Accessibility, TabDrawsTheFocusRingAroundAPaintedControlAndAClickDoesNot) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* first = new AppBarButton(bar_glyphs::back);
    auto* second = new AppBarButton(bar_glyphs::close);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::mouseClick(first, Qt::LeftButton);
    // Focus is given with the mouse reason outright, so the check does not depend on the click
    // having moved it, and the Tab below starts from `first`.
    first->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(FocusRing::target(), nullptr);

    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_EQ(FocusRing::target(), second);

    // Going back shows that the ring follows the focus instead of staying on the first control it
    // surrounded.
    QTest::keyClick(&window, Qt::Key_Backtab);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_EQ(FocusRing::target(), first);
}

} // namespace
