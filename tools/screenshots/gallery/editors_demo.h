#pragma once

class QWidget;

namespace velyn {

// The list and map editors side by side for the screenshot gallery: a list in the middle of a selection, a
// map with an edit (so its reset button shows) and an empty list.
QWidget* makeEditorsDemo(QWidget* parent = nullptr);

} // namespace velyn
