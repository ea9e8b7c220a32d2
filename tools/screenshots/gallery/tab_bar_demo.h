#pragma once

class QWidget;

namespace velyn {

// Segmented controls for the screenshot gallery: the outbound modes with a selection, the same mirrored for
// right-to-left text with one option disabled, and one with nothing selected yet. Each passes a choice
// straight back, as an owner does.
QWidget* makeTabBarDemo(QWidget* parent = nullptr);

} // namespace velyn
