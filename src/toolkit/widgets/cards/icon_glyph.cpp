/*
 * Draws one-colour icons into a box the caller gives. Two factories return closures that own their
 * icon or builder, so the result can be stored and called later, while the glyph functions draw
 * fixed shapes directly. Those glyphs work in a shared 24 by 24 design space through a canvas
 * object, which saves the painter's state on construction and restores it when it leaves scope.
 */
#include "widgets/cards/icon_glyph.h"

#include "theme/svg_icon.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velyn {

IconGlyph tintedIcon(QIcon icon) {
    return [icon = std::move(icon)](QPainter& painter, const QRectF& box, const QColor& color) {
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : qApp->devicePixelRatio();
        const QSize pixels = (box.size() * dpr).toSize();
        // A side that rounds to zero device pixels leaves nothing to draw.
        if (pixels.isEmpty())
            return;
        QImage image = icon.pixmap(pixels).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            // The block ends this painter before the image is altered and drawn below.
            QPainter tint(&image);
            // The fill is multiplied by the alpha already in the image, so a half-transparent edge
            // pixel receives the colour at half strength.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(image.rect(), color);
        }
        image.setDevicePixelRatio(dpr);
        painter.drawImage(box, image);
    };
}

IconGlyph strokeIcon(IconBuilder build) {
    return [build = std::move(build)](QPainter& painter, const QRectF& box, const QColor& color) {
        drawIcon(painter, build, box, color);
    };
}

namespace glyphs {
namespace {

// Sets up a stroke pen of the outlined glyphs and maps the 24-unit design box onto `box`.
class GlyphCanvas {
public:
    GlyphCanvas(QPainter& painter, const QRectF& box, const QColor& color)
        : m_painter(painter) {
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.translate(box.topLeft());
        // The pen scales along with the shapes: in a 48-pixel box the factor is 2, so the 2-unit
        // stroke comes out 4 wide. A box that is not square stretches the stroke too.
        m_painter.scale(box.width() / kUnits, box.height() / kUnits);
        QPen pen(color, kStroke);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
    }
    ~GlyphCanvas() { m_painter.restore(); }
    // A copy would call restore() a second time for a single save().
    GlyphCanvas(const GlyphCanvas&) = delete;
    GlyphCanvas& operator=(const GlyphCanvas&) = delete;

    QPainter* operator->() { return &m_painter; }

    static constexpr qreal kUnits = 24;
    static constexpr qreal kStroke = 2;

private:
    QPainter& m_painter;
};

} // namespace

void globe(QPainter& painter, const QRectF& box, const QColor& color) {
    GlyphCanvas canvas(painter, box, color);
    canvas->drawEllipse(QPointF(12, 12), 9, 9);
    canvas->drawEllipse(QPointF(12, 12), 4, 9);
    canvas->drawLine(QPointF(3, 12), QPointF(21, 12));
}

void expandMore(QPainter& painter, const QRectF& box, const QColor& color) {
    GlyphCanvas canvas(painter, box, color);
    const QPointF chevron[] = {{6, 9}, {12, 15}, {18, 9}};
    canvas->drawPolyline(chevron, 3);
}

void check(QPainter& painter, const QRectF& box, const QColor& color) {
    GlyphCanvas canvas(painter, box, color);
    const QPointF tick[] = {{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}};
    canvas->drawPolyline(tick, 3);
}

void clear(QPainter& painter, const QRectF& box, const QColor& color) {
    GlyphCanvas canvas(painter, box, color);
    canvas->drawLine(QPointF(6, 6), QPointF(18, 18));
    canvas->drawLine(QPointF(18, 6), QPointF(6, 18));
}

void error(QPainter& painter, const QRectF& box, const QColor& color) {
    GlyphCanvas canvas(painter, box, color);
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 10, 10);
    QPainterPath mark;
    // The bar ends at y 14 and the dot begins at 15.5, which leaves 1.5 units of disc between
    // them.
    mark.addRoundedRect(QRectF(11, 6.5, 2, 7.5), 1, 1);
    mark.addEllipse(QPointF(12, 16.75), 1.25, 1.25);
    // This glyph is filled, not outlined; with the pen left on, the stroke would widen the disc
    // and narrow the cut-out mark.
    canvas->setPen(Qt::NoPen);
    canvas->setBrush(color);
    canvas->drawPath(disc.subtracted(mark));
}

} // namespace glyphs
} // namespace velyn
