#pragma once

#include <QAccessibleWidget>

namespace velyn {

// A container marked as one set of choices (`markAsChoiceGroup`): read with the role it was marked with,
// named by the heading it is labelled by (else its accessible name), and labelled by that heading. Its
// choices are its children, each telling whether it is the chosen one.
class ChoiceGroupAccessible : public QAccessibleWidget {
public:
    ChoiceGroupAccessible(QWidget* container, QAccessible::Role role);

    QString text(QAccessible::Text t) const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override;
};

} // namespace velyn
