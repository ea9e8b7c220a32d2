/*
 * Turns chart data into geometry for drawing and into in-between frames for animation, without
 * keeping any state. For line charts, a series is scaled to the range 0 to 1, two series can be
 * blended point by point, and the result becomes a path with y flipped and an area below it. For
 * donuts, values are blended on a logarithmic scale, and the gap angle derived from the ring's
 * size is what donutArcs needs to space the slices.
 */
#include "widgets/charts/chart_math.h"

#include "widgets/charts/chart_style.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace velyn::chart {

namespace {

struct Extent {
    // The inverted infinities let the first included value become both the minimum and the
    // maximum.
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    void include(double value) {
        if (std::isnan(value))
            return;
        min = std::min(min, value);
        max = std::max(max, value);
    }
    double normalize(double value) const {
        const double share = (value - min) / (max - min);
        // When all values are equal the division is 0 / 0, and the resulting NaN becomes 0, so a
        // flat series lies on the base line. A NaN value lands there too.
        return std::isnan(share) ? 0 : share;
    }
};

QPointF toChart(const Point& point, QSizeF size) {
    const double lineHeight = ChartStyle::lineHeightShare * size.height();
    return QPointF(point.x * size.width(), (1 - point.y) * lineHeight);
}

// log10(v) + 1 above the floor, so 1 maps to 1 and the floor to 0.
double logScale(double value) {
    return value < ChartStyle::logFloor ? 0 : std::log10(value) + 1;
}

double fromLogScale(double scaled) {
    return scaled <= 0 ? 0 : std::pow(10.0, scaled - 1);
}

} // namespace

QList<Point> normalizedPoints(const QList<Point>& series) {
    Extent x;
    Extent y;
    for (const Point& point : series) {
        x.include(point.x);
        y.include(point.y);
    }
    QList<Point> normalized;
    normalized.reserve(series.size());
    for (const Point& point : series)
        normalized.append(Point{x.normalize(point.x), y.normalize(point.y)});
    return normalized;
}

QList<Point> interpolatePoints(const QList<Point>& previous, const QList<Point>& current, double progress) {
    QList<Point> frame;
    frame.reserve(current.size());
    for (qsizetype i = 0; i < current.size(); ++i) {
        const Point& to = current.at(i);
        // Points without a predecessor appear at their final place at once; surplus previous
        // points are dropped.
        if (i >= previous.size()) {
            frame.append(to);
            continue;
        }
        const Point& from = previous.at(i);
        frame.append(Point{from.x + (to.x - from.x) * progress, from.y + (to.y - from.y) * progress});
    }
    return frame;
}

QPainterPath linePath(const QList<Point>& points, QSizeF size) {
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(toChart(points.first(), size));
    // Inner points serve as control points and each curve ends halfway to the next one, so the
    // line passes near them, not through them. For A, B, C it bends from A towards B, ends midway
    // between B and C, and then runs straight to C. Two points give a plain line.
    for (qsizetype i = 1; i + 1 < points.size(); ++i) {
        const QPointF control = toChart(points.at(i), size);
        const QPointF next = toChart(points.at(i + 1), size);
        path.quadTo(control, (control + next) / 2);
    }
    if (points.size() > 1)
        path.lineTo(toChart(points.last(), size));
    return path;
}

QPainterPath fillPath(const QPainterPath& line, QSizeF size) {
    QPainterPath fill = line;
    // The same height at which fillGradient reaches its bottom colour.
    const double foot = size.height() + ChartStyle::fillOverhang;
    // The sides are vertical only if the line starts at x 0 and ends at the full width.
    fill.lineTo(size.width(), foot);
    fill.lineTo(0, foot);
    fill.closeSubpath();
    return fill;
}

QLinearGradient fillGradient(QSizeF size, const QColor& color) {
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, size.height() + ChartStyle::fillOverhang));
    QColor top = color;
    // Replaces the colour's own alpha instead of scaling it.
    top.setAlpha(ChartStyle::fillTopAlpha);
    QColor bottom = color;
    bottom.setAlpha(ChartStyle::fillBottomAlpha);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

QList<DonutChartData> interpolateDonutData(const QList<DonutChartData>& old,
                                           const QList<DonutChartData>& next, double progress) {
    // Slices are matched by index, so a different count skips the blend and shows the new data
    // directly.
    if (next.isEmpty() || next.size() != old.size())
        return next;
    QList<DonutChartData> frame;
    frame.reserve(next.size());
    for (qsizetype i = 0; i < next.size(); ++i) {
        // Halfway from 1 to 100 the scaled values 1 and 3 meet at 2, which maps back to 10 rather
        // than 50.5. The colour is the new one from the first frame.
        const double from = logScale(old.at(i).value());
        const double to = logScale(next.at(i).value());
        frame.append(DonutChartData(fromLogScale(from + (to - from) * progress), next.at(i).color()));
    }
    return frame;
}

DonutGeometry donutGeometry(QSizeF size, double ringWidth) {
    DonutGeometry geometry;
    geometry.centre = QPointF(size.width() / 2, size.height() / 2);
    geometry.ringWidth = ringWidth;
    const double radius = std::min(size.width(), size.height()) / 2;
    // Measured along the middle of the ring: in a 100 by 100 box a ring 10 wide gets 90, so it
    // covers radii 40 to 50 and just touches the box.
    geometry.diameter = (radius - ringWidth / 2) * 2;
    geometry.gap = donutGapAngle(ringWidth, geometry.diameter);
    return geometry;
}

double donutGapAngle(double ringWidth, double diameter) {
    // Twice the arcsine is the angle whose chord on the ring's centre line equals the ring width.
    // The ratio must not exceed 1, where asin yields NaN.
    return std::asin(ringWidth / diameter) * 2 * ChartStyle::gapAllowance;
}

QList<DonutArc> donutArcs(const QList<DonutChartData>& slices, double gap) {
    QList<DonutArc> arcs;
    double total = 0;
    for (const DonutChartData& slice : slices)
        total += slice.value();
    // Written as a negation so that a NaN total is rejected along with zero and negative ones.
    if (slices.isEmpty() || !(total > 0))
        return arcs;
    // Two slices of 1 and 3 with a gap of 0.2 share about 5.88 radians, giving sweeps of 1.47 and
    // 4.41.
    const double available = 2 * std::numbers::pi - static_cast<double>(slices.size()) * gap;
    // Half a gap past minus a quarter turn, which centres the gap between the last and first
    // slices on that angle.
    double start = gap / 2 - std::numbers::pi / 2;
    for (const DonutChartData& slice : slices) {
        const double sweep = slice.value() / total * available;
        // Also drops everything when the gaps alone use up the circle, or when the gap is NaN.
        if (!(sweep > 0))
            continue;
        arcs.append(DonutArc{start, sweep, slice.color()});
        start += sweep + gap;
    }
    return arcs;
}

} // namespace velyn::chart
