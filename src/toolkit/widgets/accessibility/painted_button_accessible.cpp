/*
 * Answers a screen reader's questions about a button from the live widget, keeping no copy of its
 * name or state here. Role and state first ask whether the button is an AccessibleChoice and
 * otherwise go by Qt's checkable flags. The name prefers given text over painted text, and the
 * description is built around that name so that the two do not repeat each other. Actions end in
 * the button's own click, so they take the same path as a user's press.
 */
#include "widgets/accessibility/painted_button_accessible.h"

#include "widgets/accessibility/accessibility.h"
#include "widgets/accessibility/choices.h"
#include "widgets/accessibility/painted_text.h"
#include "widgets/busy_button.h"

#include <QAbstractButton>

namespace velyn {

PaintedButtonAccessible::PaintedButtonAccessible(QAbstractButton* button)
    : QAccessibleWidget(button, QAccessible::Button) {}

QAbstractButton* PaintedButtonAccessible::button() const {
    return static_cast<QAbstractButton*>(widget());
}

namespace {

// Crosses from the button to a base its class may inherit beside QAbstractButton; null means that
// the button's own check flags count.
const AccessibleChoice* asChoice(const QAbstractButton* button) {
    return dynamic_cast<const AccessibleChoice*>(button);
}

} // namespace

QAccessible::Role PaintedButtonAccessible::role() const {
    if (asChoice(button()))
        return QAccessible::RadioButton;
    if (!button()->isCheckable())
        return QAccessible::Button;
    return button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
}

QAccessible::State PaintedButtonAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (const AccessibleChoice* choice = asChoice(button())) {
        // A choice reports its state itself, so isChecked() is not consulted for it, even when the
        // button is checkable.
        state.checkable = true;
        state.checked = choice->isChosen();
    } else {
        state.checkable = button()->isCheckable();
        state.checked = button()->isChecked();
    }
    state.pressed = button()->isDown();
    if (const auto* busy = qobject_cast<const BusyButton*>(button()))
        state.busy = busy->isBusy();
    return state;
}

QString PaintedButtonAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name: {
        // A painted label is the name a sighted user reads.
        if (const QString name = readableName(button(), button()->text()); !name.isEmpty())
            return name;
        // Its painted label; a card-like button whose labels are child widgets is read by all of them.
        if (const QString label = paintedTexts(button()).value(0); !label.isEmpty())
            return label;
        return paintedTextsWithin(button()).join(QLatin1Char(' '));
    }
    case QAccessible::Description: {
        if (!button()->accessibleDescription().isEmpty())
            return button()->accessibleDescription();
        // The rest of what it paints (a tile's subtitle, a card's figures) after its label.
        QStringList painted = paintedTexts(button());
        // Only entries equal to the whole name are dropped: a tile named "Photos" that paints
        // "Photos" and "12 items" is described as "12 items".
        painted.removeAll(text(QAccessible::Name));
        // A tool tip that is not already the name is what the button does.
        if (!button()->toolTip().isEmpty() && button()->toolTip() != text(QAccessible::Name))
            painted.append(button()->toolTip());
        return painted.join(QLatin1Char(' '));
    }
    default:
        return QAccessibleWidget::text(t);
    }
}

QStringList PaintedButtonAccessible::actionNames() const {
    if (!button()->isEnabled())
        return {};
    // Checkability alone picks the name, so a choice that is not checkable offers press although
    // its role is a radio button.
    return {button()->isCheckable() ? toggleAction() : pressAction()};
}

void PaintedButtonAccessible::doAction(const QString& actionName) {
    if (!button()->isEnabled())
        return;
    // Either name leads to click(), which also toggles a checkable button, so a caller holding the
    // other name still gets the right effect.
    if (actionName == pressAction() || actionName == toggleAction())
        button()->click();
}

QStringList PaintedButtonAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName == pressAction() || actionName == toggleAction())
        return {QStringLiteral("Space"), QStringLiteral("Return")};
    return {};
}

} // namespace velyn
