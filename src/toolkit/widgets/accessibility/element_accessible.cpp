/*
 * Turns the facts a painted element states into answers to Qt's accessibility queries. Role,
 * state, text and value are read from a fresh set of facts on each query, so nothing is cached
 * here and an answer follows the element as it is now. Texts, interfaces and actions the element
 * doesn't cover fall back to QAccessibleWidget, while a press goes back to the element through
 * accessiblePress.
 */
#include "widgets/accessibility/element_accessible.h"

#include "widgets/accessibility/accessibility.h"
#include "widgets/accessibility/painted_text.h"

#include <QWidget>

namespace velyn {

ElementAccessible::ElementAccessible(QWidget* widget, AccessibleElement* element)
    : QAccessibleWidget(widget)
    , m_element(element) {}

QAccessible::Role ElementAccessible::role() const {
    return facts().role;
}

QAccessible::State ElementAccessible::state() const {
    // The widget's own state, such as focus and visibility, is the base; the four flags copied
    // from the facts overwrite it, even when they are false.
    QAccessible::State state = QAccessibleWidget::state();
    const AccessibleFacts f = facts();
    state.busy = f.busy;
    state.checkable = f.checkable;
    state.checked = f.checked;
    state.selected = f.selected;
    // A tab or an item is one of a set to choose from, chosen or not.
    if (f.selected || f.role == QAccessible::PageTab || f.role == QAccessible::ListItem)
        state.selectable = true;
    return state;
}

QString ElementAccessible::text(QAccessible::Text t) const {
    const AccessibleFacts f = facts();
    switch (t) {
    case QAccessible::Name:
        if (!f.name.isEmpty())
            return f.name;
        // Else what it is called, or what it and its children paint.
        if (const QString name = readableName(widget()); !name.isEmpty())
            return name;
        return paintedTextsWithin(widget()).join(QLatin1Char(' '));
    case QAccessible::Description:
        return f.description;
    case QAccessible::Value:
        return f.valueText;
    default:
        return QAccessibleWidget::text(t);
    }
}

void* ElementAccessible::interface_cast(QAccessible::InterfaceType type) {
    // Offered only while the facts hold a value: a range alone, such as the default 0 to 1, makes
    // no meter. The cast is needed because the value interface is a second base, whose address a
    // void pointer could not recover from this.
    if (type == QAccessible::ValueInterface)
        return facts().value ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
    return QAccessibleWidget::interface_cast(type);
}

QStringList ElementAccessible::actionNames() const {
    // An element that only shows, or is disabled, lists no press. doAction tests both conditions
    // again, since they may change after the names were read.
    if (!m_element->hasAccessiblePress() || !widget()->isEnabled())
        return QAccessibleWidget::actionNames();
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void ElementAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction() && m_element->hasAccessiblePress() && widget()->isEnabled()) {
        m_element->accessiblePress();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QStringList ElementAccessible::keyBindingsForAction(const QString& actionName) const {
    if (actionName == pressAction())
        return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

QVariant ElementAccessible::currentValue() const {
    const auto value = facts().value;
    return value ? QVariant(*value) : QVariant();
}

QVariant ElementAccessible::maximumValue() const {
    return facts().maximum;
}

QVariant ElementAccessible::minimumValue() const {
    return facts().minimum;
}

} // namespace velyn
