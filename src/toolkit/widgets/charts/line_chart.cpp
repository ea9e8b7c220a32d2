/*
 * Draws a series as a smoothed line with an optional fading fill, moving from the series shown
 * before. setPoints() normalises the new points, keeps the previous normalised ones and starts a
 * tween that the ticker follows with repaints. Each paint blends the two series at the tween's
 * current progress and builds the line, from which the fill's outline is derived.
 */
#include "widgets/charts/line_chart.h"

#include "theme/theme_manager.h"
#include "widgets/charts/chart_style.h"

#include <QPainter>

namespace velyn {

LineChart::LineChart(QWidget* parent)
    : QWidget(parent)
    , m_color(currentTheme().scheme.primary)
    , m_ticker([this](qint64 now) { return m_progress.isRunningAt(now); }, [this](qint64) { update(); }) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void LineChart::setPoints(const QList<chart::Point>& points) {
    // Two default-constructed lists count as sharing their data, so without m_hasSource a first
    // empty list would be taken for one already shown.
    if (m_hasSource && points.isSharedWith(m_source))
        return;
    m_source = points;
    // Has to come before m_current is overwritten, as it saves the series the animation starts
    // from.
    m_previous = std::move(m_current);
    m_current = chart::normalizedPoints(points);
    // The first series is simply shown; later ones move from the one before.
    if (!m_hasSource) {
        m_hasSource = true;
        // m_progress stays at its initial 1, so the series stands at its final place.
        m_previous = m_current;
        update();
        return;
    }
    m_progress = Tween::start(0, 1, Motion{m_duration.count(), easing::linear}, animationClockMillis());
    m_ticker.wake();
    update();
}

void LineChart::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void LineChart::setGradient(bool gradient) {
    if (gradient == m_gradient)
        return;
    m_gradient = gradient;
    update();
}

double LineChart::progress() const {
    return m_progress.valueAt(animationClockMillis());
}

bool LineChart::isAnimating() const {
    return m_progress.isRunningAt(animationClockMillis());
}

// The fade is made again only when the chart's size or colour changes.
const QBrush& LineChart::fillBrush() {
    if (!m_fill || m_fill->size != size() || m_fill->color != m_color)
        m_fill = FillCache{size(), m_color, QBrush(chart::fillGradient(QSizeF(size()), m_color))};
    return m_fill->brush;
}

void LineChart::paintEvent(QPaintEvent*) {
    if (m_current.isEmpty())
        return;
    const QSizeF area(size());
    const QPainterPath line =
        chart::linePath(chart::interpolatePoints(m_previous, m_current, progress()), area);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill goes first so that the line is drawn over its upper edge.
    if (m_gradient) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fillBrush());
        painter.drawPath(chart::fillPath(line, area));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_color, ChartStyle::lineWidth));
    painter.drawPath(line);
}

} // namespace velyn
