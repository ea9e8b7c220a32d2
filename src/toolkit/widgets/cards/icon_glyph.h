#pragma once

#include "theme/tavo_icons.h"

#include <QColor>
#include <QIcon>
#include <QRectF>

#include <functional>

class QPainter;

namespace velyn {

// A one-colour icon drawn into a square at the colour its holder chooses (the element that shows it owns
// the colour, as with the card header's muted icon). Any drawing fits: a stroke icon, a tinted QIcon or
// one of the small glyphs below.
using IconGlyph = std::function<void(QPainter& painter, const QRectF& box, const QColor& color)>;

// A QIcon drawn in one colour: its pixmap's alpha keeps the shape, the colour replaces its own.
IconGlyph tintedIcon(QIcon icon);
// An icon of the stroke set (TavoIcons) drawn at the box's size through the shared renderer (drawIcon).
IconGlyph strokeIcon(IconBuilder build);

// The few glyphs the cards, chips, the language pill and the empty states draw themselves. Outlined ones
// use a stroke of 1/12 of the box, rounded like the stroke icons.
namespace glyphs {
// The language pill's outlined globe.
void globe(QPainter& painter, const QRectF& box, const QColor& color);
void expandMore(QPainter& painter, const QRectF& box, const QColor& color);
void check(QPainter& painter, const QRectF& box, const QColor& color);
// The chips' delete mark: a cross.
void clear(QPainter& painter, const QRectF& box, const QColor& color);
// A filled disc with an exclamation mark cut out: a drawing that failed to load.
void error(QPainter& painter, const QRectF& box, const QColor& color);
} // namespace glyphs

} // namespace velyn
