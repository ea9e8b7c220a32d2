/*
 * Draws one frame of a page change from two still pictures; the caller supplies t from 0 to 1 and
 * no state is kept between frames. A fade lays the new page over the old one. Otherwise both pages
 * slide left over the surface colour, positions following the eased t and opacities the linear
 * one.
 */
#include "widgets/route_transition.h"

#include "theme/theme_manager.h"
#include "widgets/motion/curves.h"

#include <QPainter>

namespace velyn {

namespace {

struct SharedAxisStyle {
    static constexpr qreal slide = 30;      // how far each page travels
    static constexpr qreal fadeSplit = 0.3; // the outgoing page is gone by here; the incoming starts
};

} // namespace

RouteTransitionPainter::RouteTransitionPainter(RouteTransitionKind kind, QPixmap below, QPixmap page)
    : m_kind(kind)
    , m_below(std::move(below))
    , m_page(std::move(page)) {}

void RouteTransitionPainter::paint(QPainter& painter, const QRect& area, qreal t) const {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_kind == RouteTransitionKind::fade) {
        // The old page stays opaque, so nothing behind it shows through mid-fade.
        painter.drawPixmap(area.topLeft(), m_below);
        painter.setOpacity(t);
        painter.drawPixmap(area.topLeft(), m_page);
        painter.restore();
        return;
    }
    painter.fillRect(area, currentTheme().scheme.surface);
    const qreal eased = motion::curves::fastOutSlowIn.at(t);
    // The two never overlap: t = 0.15 gives 0.5 and 0, t = 0.65 gives 0 and 0.5.
    const qreal outgoing = std::clamp(1 - t / SharedAxisStyle::fadeSplit, 0.0, 1.0);
    const qreal incoming =
        std::clamp((t - SharedAxisStyle::fadeSplit) / (1 - SharedAxisStyle::fadeSplit), 0.0, 1.0);
    painter.setOpacity(outgoing);
    painter.drawPixmap(area.topLeft() + QPointF(-SharedAxisStyle::slide * eased, 0), m_below);
    painter.setOpacity(incoming);
    painter.drawPixmap(area.topLeft() + QPointF(SharedAxisStyle::slide * (1 - eased), 0), m_page);
    painter.restore();
}

} // namespace velyn
