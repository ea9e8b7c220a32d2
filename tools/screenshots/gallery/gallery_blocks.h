#pragma once

#include "gallery/gallery_hooks.h"
#include "theme/tavo_theme.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;

namespace velyn::gallery {

// One titled block of the gallery: it knows how tall it is at a width and paints itself into a rectangle
// of that size, in the colours of the theme it was made with.
class Block {
public:
    virtual ~Block() = default;
    virtual QString title() const = 0;
    virtual qreal heightFor(qreal width) const = 0;
    virtual void paint(QPainter& painter, const QRectF& area) const = 0;
};

struct NamedColour {
    QString name;
    QColor colour;
};

// The 0xAARRGGBB form the design writes colours in; "unset" for a colour without a value.
QString colourCode(const QColor& colour);

// Every role of the theme's colour scheme, in declaration order.
QList<NamedColour> colourRoles(const TavoTheme& theme);
// The theme's fixed colours beside the scheme.
QList<NamedColour> fixedColours(const TavoTheme& theme);
// The fifteen roles of the theme's type scale.
QList<NamedTextStyle> typeScale(const TavoTheme& theme);

// A grid of colour swatches with their names and codes.
std::unique_ptr<Block> makeSwatchGrid(QString title, QList<NamedColour> colours, const TavoTheme& theme);
// One line per text style: its name and figures beside a sample set in it.
std::unique_ptr<Block> makeTypeSpecimens(QString title, QList<NamedTextStyle> styles, QString sample,
                                         const TavoTheme& theme, qreal textScale);
// A grid of the stroke icons with their names.
std::unique_ptr<Block> makeIconGrid(QString title, QStringList names, const TavoTheme& theme);

} // namespace velyn::gallery
