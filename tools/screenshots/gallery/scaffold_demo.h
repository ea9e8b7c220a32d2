#pragma once

class QWidget;

namespace velyn {

// Two pages side by side for the screenshot gallery: one with its title, actions, keyword chips, loading line
// and floating button; one in search mode with text in its field.
QWidget* makeScaffoldDemo(QWidget* parent = nullptr);

} // namespace velyn
