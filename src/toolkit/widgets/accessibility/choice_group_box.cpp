/*
 * Puts a box layout on the widget, marks the widget as one choice group and replaces the style's
 * default margins with zero.
 */
#include "choice_group_box.h"

#include "choices.h"

namespace velyn {

ChoiceGroupBox::ChoiceGroupBox(QBoxLayout::Direction direction, int spacing, QAccessible::Role role,
                               QWidget* heading, QWidget* parent)
    : QWidget(parent), m_lineup(new QBoxLayout(direction, this)) {
    markAsChoiceGroup(this, role, heading);
    m_lineup->setContentsMargins(0, 0, 0, 0);
    m_lineup->setSpacing(spacing);
}

} // namespace velyn
