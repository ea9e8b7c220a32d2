#pragma once

class QWidget;

namespace velyn {

// The list rows of every delegate kind in a sectioned list, a radio group, and the options dialog, for the
// screenshot gallery.
QWidget* makeListItemsDemo(QWidget* parent = nullptr);

} // namespace velyn
