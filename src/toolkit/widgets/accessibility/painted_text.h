#pragma once

#include <QStringList>

class QWidget;

namespace velyn {

// The texts a widget paints itself (not its children), in painting order: what a sighted user reads on
// it. Paints the widget into a recorder that draws nothing and keeps the text.
QStringList paintedTexts(QWidget* widget);

// The same, along the widget and its visible descendants, in painting order.
QStringList paintedTextsWithin(QWidget* widget);

} // namespace velyn
