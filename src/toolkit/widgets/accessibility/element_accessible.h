#pragma once

#include "widgets/accessibility/accessible_element.h"

#include <QAccessibleWidget>

namespace velyn {

// A painted element that states its own facts (`AccessibleElement`): a card with its title and text, a
// figure with its value, the connect button with its progress, a list row or a node tile.
class ElementAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    ElementAccessible(QWidget* widget, AccessibleElement* element);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return {}; }

private:
    AccessibleFacts facts() const { return m_element->accessibleFacts(); }

    AccessibleElement* m_element;
};

} // namespace velyn
