#pragma once

#include <QPixmap>

class QPainter;

namespace velyn {

// How a pushed page comes in and goes out.
enum class RouteTransitionKind {
    sharedAxis, // the narrow layout: a horizontal shared-axis slide over the surface colour, 300 ms
    fade,       // wider layouts: the page fades over the still page below, 200 ms
};

// Paints one frame of a page transition from two snapshots: what lies below the page and the page. `t` is
// the route's value, 0 (only what lies below) to 1 (only the page); a pop runs it back. It draws the
// toolkit's shared transition looks.
class RouteTransitionPainter {
public:
    RouteTransitionPainter(RouteTransitionKind kind, QPixmap below, QPixmap page);

    void paint(QPainter& painter, const QRect& area, qreal t) const;

private:
    RouteTransitionKind m_kind;
    QPixmap m_below;
    QPixmap m_page;
};

} // namespace velyn
