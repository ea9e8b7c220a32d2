#pragma once

#include "widgets/charts/donut_chart_data.h"

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QPainterPath>
#include <QSizeF>

namespace velyn::chart {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// ---- Line chart -------------------------------------------------------------------------------------------

// Maps a series into the unit square by its own extents. A coordinate that has no extent (all values equal)
// or is not a number maps to 0, so a flat or single-point series lies along the bottom of the line area.
// Values that are not numbers do not count towards the extents.
QList<Point> normalizedPoints(const QList<Point>& series);

// The frame of a change between two normalised series at `progress`: points present in both move linearly,
// points only in `current` stand at their final place.
QList<Point> interpolatePoints(const QList<Point>& previous, const QList<Point>& current, double progress);

// The smoothed line through normalised points on a chart of `size`: the largest value at the top edge, the
// smallest at 70 % of the height. Quadratic segments run through the midpoints between points.
QPainterPath linePath(const QList<Point>& points, QSizeF size);

// The area under the line, reaching a little below the bottom edge so no seam shows.
QPainterPath fillPath(const QPainterPath& line, QSizeF size);

// The fill's vertical fade, from 38 % of the colour at the top to 10 % at the foot.
QLinearGradient fillGradient(QSizeF size, const QColor& color);

// ---- Donut chart ------------------------------------------------------------------------------------------

// The slices between an old and a new list at `progress`, moving each weight on a logarithmic scale so slices
// of very different sizes change smoothly. A new list of another length (or empty) is shown as it is.
QList<DonutChartData> interpolateDonutData(const QList<DonutChartData>& old,
                                           const QList<DonutChartData>& next, double progress);

struct DonutGeometry {
    QPointF centre;
    double ringWidth = 0;
    double diameter = 0; // of the ring's centre line
    double gap = 0;      // between slices, in radians
};

// The ring for a chart of `size` with rings `ringWidth` thick.
DonutGeometry donutGeometry(QSizeF size, double ringWidth);

// The angle between slices: what the two round caps of width `ringWidth` take on a centre line of
// `diameter`, plus 20 %.
double donutGapAngle(double ringWidth, double diameter);

struct DonutArc {
    double start = 0; // radians, clockwise from three o'clock (screen coordinates)
    double sweep = 0;
    QColor color;
};

// The arcs of the slices in order, from half a gap clockwise of the top, each followed by a gap. Nothing when
// the weights do not add up to more than 0.
QList<DonutArc> donutArcs(const QList<DonutChartData>& slices, double gap);

} // namespace velyn::chart
