#pragma once

class QWidget;

namespace velyn {

// The charts for the screenshot gallery: a line chart of 30 traffic-like samples after the two zero points
// that give it a baseline, as the network-speed card draws it, and a donut of upload against download.
QWidget* makeChartsDemo(QWidget* parent = nullptr);

} // namespace velyn
