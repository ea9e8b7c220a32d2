#pragma once

class QWidget;

namespace velyn {

// A page of the cards, chips, the loading indicator and cut text in their states, for the screenshot
// gallery.
QWidget* makeCardsDemo(QWidget* parent = nullptr);

} // namespace velyn
