/*
 * Draws slices as a ring of round-capped arcs and animates from one list to the next. setData()
 * keeps the replaced list and starts a linear tween, and the ticker requests repaints while that
 * tween runs. Painting reads the tween at the current clock time, blends both lists through a
 * one-frame cache and turns the result into arcs. shownData() goes through the same cache.
 */
#include "widgets/charts/donut_chart.h"

#include "common/extensions.h"
#include "widgets/charts/chart_math.h"
#include "widgets/charts/chart_style.h"

#include <QPainter>
#include <QPainterPath>

#include <numbers>

namespace velyn {

namespace {
double toDegrees(double radians) {
    return radians * 180 / std::numbers::pi;
}
} // namespace

DonutChart::DonutChart(QWidget* parent)
    : QWidget(parent)
    , m_duration(ChartStyle::donutDurationMs)
    , m_ticker([this](qint64 now) { return m_progress.isRunningAt(now); }, [this](qint64) { update(); }) {}

void DonutChart::setData(const QList<DonutChartData>& data) {
    if (data.isSharedWith(m_data))
        return;
    m_oldData = std::move(m_data);
    m_data = data;
    // The cache is keyed by progress alone, so a frame kept at progress 1 for the old lists would
    // otherwise pass for one of the new.
    m_frame.reset();
    // Lists that cannot be matched slice by slice show the new one at once; there is nothing to animate.
    const bool matched = !m_data.isEmpty() && m_data.size() == m_oldData.size();
    m_progress = matched
                     ? Tween::start(0, 1, Motion{m_duration.count(), easing::linear}, animationClockMillis())
                     : Tween(1);
    m_ticker.wake();
    update();
}

bool DonutChart::isAnimating() const {
    return m_progress.isRunningAt(animationClockMillis());
}

QList<DonutChartData> DonutChart::shownData() const {
    return interpolatedAt(m_progress.valueAt(animationClockMillis()));
}

const QList<DonutChartData>& DonutChart::interpolatedAt(double progress) const {
    if (!m_frame || m_frame->progress != progress)
        m_frame = Frame{progress, chart::interpolateDonutData(m_oldData, m_data, progress)};
    return m_frame->slices;
}

void DonutChart::paintEvent(QPaintEvent*) {
    const chart::DonutGeometry ring = chart::donutGeometry(QSizeF(size()), ap(ChartStyle::ringWidth));
    const QList<chart::DonutArc> arcs =
        chart::donutArcs(interpolatedAt(m_progress.valueAt(animationClockMillis())), ring.gap);
    if (arcs.isEmpty())
        return;
    // Bounds the ring's centre line, not its outer edge: the pen adds half the ring width on
    // either side.
    const QRectF square(ring.centre.x() - ring.diameter / 2, ring.centre.y() - ring.diameter / 2,
                        ring.diameter, ring.diameter);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const chart::DonutArc& arc : arcs) {
        // The arcs are measured clockwise on screen; QPainterPath counts angles anticlockwise.
        QPainterPath path;
        // Without this move, arcTo() would join the path's origin to the arc with a straight line.
        path.arcMoveTo(square, -toDegrees(arc.start));
        path.arcTo(square, -toDegrees(arc.start), -toDegrees(arc.sweep));
        painter.setPen(QPen(arc.color, ring.ringWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(path);
    }
}

} // namespace velyn
