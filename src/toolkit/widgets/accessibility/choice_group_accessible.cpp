/*
 * Answers assistive technology for a container of choices: the name comes from readableName, other
 * texts from QAccessibleWidget, and the heading set through the accessible label is added to the
 * relations Qt reports.
 */
#include "widgets/accessibility/choice_group_accessible.h"

#include "widgets/accessibility/accessibility.h"

#include <QWidget>

#include <algorithm>

namespace velyn {

ChoiceGroupAccessible::ChoiceGroupAccessible(QWidget* container, QAccessible::Role role)
    : QAccessibleWidget(container, role) {}

QString ChoiceGroupAccessible::text(QAccessible::Text t) const {
    // Never what the choices paint: each of them is read on its own.
    if (t == QAccessible::Name)
        return readableName(widget());
    return QAccessibleWidget::text(t);
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
ChoiceGroupAccessible::relations(QAccessible::Relation match) const {
    auto all = QAccessibleWidget::relations(match);
    if (!(match & QAccessible::Label))
        return all;
    QWidget* heading = accessibleLabelOf(widget());
    QAccessibleInterface* face = heading ? QAccessible::queryAccessibleInterface(heading) : nullptr;
    // The base result may already list the heading, so it is added only when no relation there
    // holds the same interface; a heading without an interface adds nothing.
    if (face && std::none_of(all.cbegin(), all.cend(), [face](const auto& relation) { return relation.first == face; }))
        all.append({face, QAccessible::Label});
    return all;
}

} // namespace velyn
