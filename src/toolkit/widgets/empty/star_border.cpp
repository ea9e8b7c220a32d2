#include "widgets/empty/star_border.h"

#include <QLineF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace velyn {
namespace {

constexpr qreal kMinPoints = 2;
constexpr qreal kWholeTolerance = 1e-6;

// One corner of the outline as drawn: the straight edge arrives at `entry`, a curve bent towards `corner`
// leaves at `exit`. A sharp corner has all three at the corner.
struct RoundedCorner {
    QPointF entry, corner, exit;
};

QPointF towards(const QPointF& from, const QPointF& to, qreal distance) {
    const QLineF line(from, to);
    return line.length() > 0 ? line.pointAt(distance / line.length()) : from;
}

QPointF lerp(const QPointF& a, const QPointF& b, qreal t) {
    return a + (b - a) * t;
}

// The corners of a star with a whole number of points on a circle of radius 1 around the origin, points
// and valleys alternating, first point first. Each corner is rounded by cutting its two edges by the same
// length, at most half of the shorter one, so that neighbouring cuts never cross.
std::vector<RoundedCorner> wholeStar(int points, const StarShape& shape) {
    const qreal inner = std::clamp(shape.innerRadiusRatio, 0.0, 1.0);
    const qreal step = std::numbers::pi / points;
    const qreal start = -std::numbers::pi / 2 + shape.rotation * std::numbers::pi / 180;
    const size_t count = size_t(points) * 2;

    std::vector<QPointF> at(count);
    for (size_t i = 0; i < count; ++i) {
        const qreal radius = i % 2 == 0 ? 1.0 : inner;
        const qreal angle = start + qreal(i) * step;
        at[i] = QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }

    std::vector<RoundedCorner> corners(count);
    for (size_t i = 0; i < count; ++i) {
        const QPointF& previous = at[(i + count - 1) % count];
        const QPointF& next = at[(i + 1) % count];
        const qreal rounding = std::clamp(i % 2 == 0 ? shape.pointRounding : shape.valleyRounding, 0.0, 1.0);
        const qreal cut =
            rounding * 0.5 * std::min(QLineF(at[i], previous).length(), QLineF(at[i], next).length());
        corners[i] = {towards(at[i], previous, cut), at[i], towards(at[i], next, cut)};
    }
    return corners;
}

// A star of `points` + `share` points (0 < share < 1): the star of the whole count morphing into the star
// of one point more. The new point and its valley start as two flat corners on the last edge, so the shape
// is the smaller star at share 0 and the larger one at share 1, and changes smoothly in between.
std::vector<RoundedCorner> fractionalStar(int points, qreal share, const StarShape& shape) {
    std::vector<RoundedCorner> from = wholeStar(points, shape);
    const std::vector<RoundedCorner> to = wholeStar(points + 1, shape);
    const QPointF edgeStart = from.back().exit;
    const QPointF edgeEnd = from.front().entry;
    for (const qreal along : {1.0 / 3, 2.0 / 3}) {
        const QPointF flat = lerp(edgeStart, edgeEnd, along);
        from.push_back({flat, flat, flat});
    }
    for (size_t i = 0; i < from.size(); ++i) {
        from[i] = {lerp(from[i].entry, to[i].entry, share), lerp(from[i].corner, to[i].corner, share),
                   lerp(from[i].exit, to[i].exit, share)};
    }
    return from;
}

std::vector<RoundedCorner> starCorners(const StarShape& shape) {
    const qreal points = std::max(shape.points, kMinPoints);
    const qreal whole = std::round(points);
    if (std::abs(points - whole) < kWholeTolerance)
        return wholeStar(int(whole), shape);
    const qreal below = std::floor(points);
    return fractionalStar(int(below), points - below, shape);
}

QPainterPath outline(const std::vector<RoundedCorner>& corners) {
    QPainterPath path;
    path.moveTo(corners.front().exit);
    for (size_t k = 1; k <= corners.size(); ++k) {
        const RoundedCorner& corner = corners[k % corners.size()];
        path.lineTo(corner.entry);
        if (corner.entry != corner.exit)
            path.quadTo(corner.corner, corner.exit);
    }
    path.closeSubpath();
    return path;
}

} // namespace

QPainterPath starBorderPath(const StarShape& shape, const QRectF& rect) {
    if (rect.isEmpty())
        return {};
    const QPainterPath unit = outline(starCorners(shape));
    const QRectF bounds = unit.boundingRect();
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return {};

    const qreal fillX = rect.width() / bounds.width();
    const qreal fillY = rect.height() / bounds.height();
    const qreal uniform = std::min(fillX, fillY);
    const qreal squash = std::clamp(shape.squash, 0.0, 1.0);
    const qreal scaleX = uniform + (fillX - uniform) * squash;
    const qreal scaleY = uniform + (fillY - uniform) * squash;

    QTransform fit;
    fit.translate(rect.center().x(), rect.center().y());
    fit.scale(scaleX, scaleY);
    fit.translate(-bounds.center().x(), -bounds.center().y());
    return fit.map(unit);
}

} // namespace velyn
