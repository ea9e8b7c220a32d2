#pragma once

class QWidget;

namespace velyn {

// Keeps a dashboard card as high as `rows` rows of the dashboard grid (`getWidgetHeight`), following the
// text scale; the grid decides its width.
void keepGridHeight(QWidget& card, int rows);

} // namespace velyn
