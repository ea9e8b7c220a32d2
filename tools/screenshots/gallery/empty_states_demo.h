#pragma once

class QWidget;

namespace velyn {

// The three empty states side by side, for the screenshot gallery.
QWidget* makeEmptyStatesDemo(QWidget* parent = nullptr);

} // namespace velyn
