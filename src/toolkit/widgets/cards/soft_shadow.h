#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace velyn {

// A drop shadow painted by hand: a blurred image of the rounded panel, drawn behind it. A widget holds
// only one QGraphicsEffect, and the entrance animations need theirs.
struct SoftShadow {
    QColor color;
    QPointF offset;
    // As designers give it: the Gaussian's standard deviation is half of it.
    qreal blurRadius = 0;

    // How far the shadow reaches beyond the panel on each side (before the offset), in logical pixels.
    qreal reach() const;

    // Paints the shadow of a rounded panel. Images are kept in QPixmapCache by size, so equal panels share
    // one.
    void paint(QPainter& painter, const QRectF& panel, qreal cornerRadius) const;
};

// Blurs an 8-bit alpha image in place with a Gaussian of deviation `sigma` (in pixels), approximated by
// three box blurs in each direction.
void blurAlpha(QImage& alpha, qreal sigma);

} // namespace velyn
