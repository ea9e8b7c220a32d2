/*
 * Draws one frame of a page transition by turning the progress `t` into a look for each of the two
 * snapshots, then painting the lower one first so that the page lands on top. No clock runs here:
 * the caller supplies `t`.
 */
#include "widgets/route_transition.h"

#include "theme/theme_manager.h"
#include "widgets/motion/curves.h"
#include "widgets/motion/snapshot_transition.h"

#include <QPainter>

namespace velyn {

RouteTransitionPainter::RouteTransitionPainter(RouteTransitionKind kind, QPixmap below, QPixmap page)
    : m_kind(kind)
    , m_below(std::move(below))
    , m_page(std::move(page)) {}

void RouteTransitionPainter::paint(QPainter& painter, const QRect& area, qreal t) const {
    // A pop runs the push backwards, so one forward look serves both ways.
    static const motion::Look sharedAxis = motion::looks::sharedAxisHorizontal(motion::Direction::forward);
    static const motion::Look fade = motion::looks::fade(motion::Direction::forward);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    motion::TransitionLook look;
    if (m_kind == RouteTransitionKind::fade) {
        look = fade(t);
    } else {
        // The surface colour goes down first to back whatever the two moving snapshots leave bare;
        // the fade needs no fill of its own.
        painter.fillRect(area, currentTheme().scheme.surface);
        look = sharedAxis(motion::curves::fastOutSlowIn.at(t));
    }
    motion::paintLayerLook(painter, m_below, area.topLeft(), look.outgoing);
    motion::paintLayerLook(painter, m_page, area.topLeft(), look.incoming);
    painter.restore();
}

} // namespace velyn
