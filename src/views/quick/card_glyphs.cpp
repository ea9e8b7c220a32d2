/*
 * Draws the card icons as vector strokes. Each icon function puts a Grid on the stack, which saves
 * the painter, sets up the pen and maps grid coordinates into the box; the shapes are then painted
 * in order, and the Grid's end restores the painter. The icons share one signature, so a card can
 * hand one to its header as a function pointer.
 */
#include "quick/card_glyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <initializer_list>

namespace velyn::card_glyphs {

namespace {

// Draws on the 24-unit grid of `box`; restores the painter when done.
class Grid {
public:
    // The unit comes from the width alone, so the box is taken as square: a width of 20 px gives a
    // unit of 0.83 px and a pen of 1.67 px.
    Grid(QPainter& painter, const QRectF& box, const QColor& color)
        : m_painter(painter)
        , m_box(box)
        , m_unit(box.width() / 24) {
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setPen(QPen(color, 2 * m_unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        m_painter.setBrush(Qt::NoBrush);
    }
    // Pairs with the save in the constructor. Copying is deleted because a second restore would
    // pop a state that belongs to the caller.
    ~Grid() { m_painter.restore(); }
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    QPointF at(qreal x, qreal y) const { return {m_box.left() + x * m_unit, m_box.top() + y * m_unit}; }
    qreal units(qreal n) const { return n * m_unit; }

    // The points are in grid units and form one path, so corners get the pen's round joins; an
    // empty list draws nothing.
    void line(std::initializer_list<QPointF> points) {
        QPainterPath path;
        bool first = true;
        for (const QPointF& p : points) {
            const QPointF mapped = at(p.x(), p.y());
            if (first)
                path.moveTo(mapped);
            else
                path.lineTo(mapped);
            first = false;
        }
        m_painter.drawPath(path);
    }
    void circle(qreal x, qreal y, qreal r) { m_painter.drawEllipse(at(x, y), units(r), units(r)); }
    // Fills with the pen's colour and no outline, so r is the full radius; the inner save and
    // restore bring the stroke pen back for the next shape.
    void dot(qreal x, qreal y, qreal r) {
        const QColor color = m_painter.pen().color();
        m_painter.save();
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(color);
        m_painter.drawEllipse(at(x, y), units(r), units(r));
        m_painter.restore();
    }
    void rect(qreal x, qreal y, qreal w, qreal h, qreal radius) {
        m_painter.drawRoundedRect(QRectF(at(x, y), QSizeF(units(w), units(h))), units(radius), units(radius));
    }
    // An arc of the circle at (x, y) with radius r, from `start` degrees over `span` degrees
    // (counter-clockwise, 0 at three o'clock).
    void arc(qreal x, qreal y, qreal r, qreal start, qreal span) {
        const QRectF bounds(at(x - r, y - r), QSizeF(units(2 * r), units(2 * r)));
        // Qt counts arc angles in sixteenths of a degree: -30 and 240 become -480 and 3840.
        m_painter.drawArc(bounds, qRound(start * 16), qRound(span * 16));
    }

private:
    QPainter& m_painter;
    QRectF m_box;
    qreal m_unit;
};

} // namespace

void stackedLineChart(QPainter& painter, const QRectF& box, const QColor& color) {
    Grid g(painter, box, color);
    g.line({{3, 13}, {9, 7}, {13, 11}, {21, 3}});
    g.line({{3, 20}, {9, 14}, {13, 18}, {21, 10}});
}

void shuffle(QPainter& painter, const QRectF& box, const QColor& color) {
    Grid g(painter, box, color);
    g.line({{16, 3}, {21, 3}, {21, 8}});
    g.line({{4, 20}, {21, 3}});
    g.line({{21, 16}, {21, 21}, {16, 21}});
    // This diagonal is broken between (9, 9) and (15, 15), which leaves a gap where the other one
    // crosses it at (12, 12).
    g.line({{15, 15}, {21, 21}});
    g.line({{4, 4}, {9, 9}});
}

void callSplit(QPainter& painter, const QRectF& box, const QColor& color) {
    Grid g(painter, box, color);
    g.line({{4, 9}, {4, 4}, {9, 4}});
    g.line({{20, 9}, {20, 4}, {15, 4}});
    g.line({{4, 4}, {12, 12}, {12, 21}});
    // Ends 2.5 units short of the junction at (12, 12) on both axes, leaving a gap to the stem.
    g.line({{20, 4}, {14.5, 9.5}});
}

void dataSaver(QPainter& painter, const QRectF& box, const QColor& color) {
    Grid g(painter, box, color);
    // A ring open at the top right, with a plus inside.
    g.arc(12, 12, 9, 60, 300);
    g.line({{12, 8.5}, {12, 15.5}});
    g.line({{8.5, 12}, {15.5, 12}});
}

void speed(QPainter& painter, const QRectF& box, const QColor& color) {
    Grid g(painter, box, color);
    // A gauge: its dial, open at the bottom, and the needle.
    g.arc(12, 14, 9, -30, 240);
    g.line({{12, 14}, {17, 9}});
    g.dot(12, 14, 1.5);
}

void memory(QPainter& painter, const QRectF& box, const QColor& color) {
    Grid g(painter, box, color);
    g.rect(6, 6, 12, 12, 2);
    g.rect(9.5, 9.5, 5, 5, 0.5);
    // 9 and 15 lie evenly about the centre at 12; each pass draws one pin per side, ending on the
    // chip's edge at 6 or 18.
    for (const qreal p : {9.0, 15.0}) {
        g.line({{p, 2}, {p, 6}});
        g.line({{p, 18}, {p, 22}});
        g.line({{2, p}, {6, p}});
        g.line({{18, p}, {22, p}});
    }
}

void devices(QPainter& painter, const QRectF& box, const QColor& color) {
    Grid g(painter, box, color);
    // A screen on its stand, and a phone beside it.
    g.line({{14, 16}, {4, 16}, {4, 6}, {20, 6}, {20, 8}});
    g.line({{2, 19}, {14, 19}});
    g.rect(16, 10, 6, 10, 1);
}

void networkCheck(QPainter& painter, const QRectF& box, const QColor& color) {
    Grid g(painter, box, color);
    // Wi-Fi waves over a dot, with a check mark at the right.
    g.arc(10, 17, 13, 45, 90);
    g.arc(10, 17, 8.5, 45, 90);
    g.arc(10, 17, 4, 45, 90);
    g.dot(10, 18.5, 1.3);
    g.line({{15, 18}, {17.5, 20.5}, {22, 15}});
}

void info(QPainter& painter, const QRectF& box, const QColor& color) {
    Grid g(painter, box, color);
    g.circle(12, 12, 9.5);
    g.line({{12, 11}, {12, 17}});
    g.dot(12, 7.5, 1.3);
}

} // namespace velyn::card_glyphs
