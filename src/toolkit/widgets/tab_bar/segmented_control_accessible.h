#pragma once

class QAccessibleInterface;
class QWidget;

namespace velyn {

// The interface of a segmented control, for the program's accessibility factory (none for other widgets):
// a group of mutually exclusive choices, one radio button per option, checked when it is the owner's
// selection, whose press action chooses it unless it is disabled.
QAccessibleInterface* segmentedControlAccessible(QWidget* widget);

} // namespace velyn
