#pragma once

#include "widgets/cards/icon_glyph.h"

namespace velyn::card_glyphs {

// The dashboard cards' header icons, drawn as the program's stroke icons are: a 24-unit grid, round
// strokes of 2 units, in the colour the header gives.
void stackedLineChart(QPainter& painter, const QRectF& box, const QColor& color);
void shuffle(QPainter& painter, const QRectF& box, const QColor& color);
void callSplit(QPainter& painter, const QRectF& box, const QColor& color);
void dataSaver(QPainter& painter, const QRectF& box, const QColor& color);
void speed(QPainter& painter, const QRectF& box, const QColor& color);
void memory(QPainter& painter, const QRectF& box, const QColor& color);
void devices(QPainter& painter, const QRectF& box, const QColor& color);
void networkCheck(QPainter& painter, const QRectF& box, const QColor& color);
void info(QPainter& painter, const QRectF& box, const QColor& color);

} // namespace velyn::card_glyphs
