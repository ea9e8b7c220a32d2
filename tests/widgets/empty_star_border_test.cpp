/*
 * Checks starBorderPath by the geometry of its result instead of stored outlines: corner count,
 * symmetry, fit to the rect, proportions, and continuity between whole numbers of points. Two
 * helpers reduce a path to one number that can be compared, its area or its count of asymmetric
 * samples. Fields a case doesn't name keep StarShape's defaults.
 */
#include "widgets/empty/star_border.h"

#include <QPolygonF>

#include <gtest/gtest.h>

#include <cmath>

namespace velyn {
namespace {

// Slack for floating-point rounding when the bounds are tested against the rect; the centre and
// size checks use a wider 1e-3.
constexpr qreal kTolerance = 1e-6;

// Shoelace formula: the cross products of neighbouring corners add up to twice the signed area,
// and the sign only tells the winding direction. The unit square gives 0 + 1 + 1 + 0 = 2, so an
// area of 1.
qreal area(const QPainterPath& path) {
    const QPolygonF polygon = path.toFillPolygon();
    qreal twice = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF& a = polygon[i];
        // The index wraps so that the last corner joins the first. If the polygon already repeats
        // its first corner, that extra step adds zero.
        const QPointF& b = polygon[(i + 1) % polygon.size()];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(twice) / 2;
}

// Grid points whose mirror image across the bounds' vertical centre line falls on the other side of the
// outline.
int mirrorMismatches(const QPainterPath& path, const QRectF& rect) {
    // The axis comes from the outline itself, not from the rect. With an axis at 100, the sample
    // at 30.5 is compared with the one at 169.5.
    const qreal axis = path.boundingRect().center().x();
    int mismatches = 0;
    // Steps of 2 from an offset of 0.5 give 100 by 100 samples in a rect of 200 by 200.
    for (qreal y = rect.top() + 0.5; y < rect.bottom(); y += 2) {
        for (qreal x = rect.left() + 0.5; x < rect.right(); x += 2) {
            if (path.contains(QPointF(x, y)) != path.contains(QPointF(2 * axis - x, y)))
                ++mismatches;
        }
    }
    return mismatches;
}

TEST(StarBorder, ASharpStarHasTwoCornersPerPoint) {
    // Each point adds a tip and a valley, so five points make 10 corners and a closed polygon of
    // 11.
    for (const int points : {2, 3, 4, 5, 9}) {
        const QPainterPath path =
            starBorderPath({.points = qreal(points), .innerRadiusRatio = 0.5}, {0, 0, 100, 100});
        // The fill polygon repeats its first corner to close.
        EXPECT_EQ(path.toFillPolygon().size(), 2 * points + 1) << points << " points";
    }
}

TEST(StarBorder, AStarWithoutRotationIsMirroredAcrossItsUpright) {
    const QRectF rect(0, 0, 200, 200);
    const StarShape shapes[] = {
        {.points = 5, .innerRadiusRatio = 0.4},
        {.points = 5, .innerRadiusRatio = 0.8, .pointRounding = 0.7, .valleyRounding = 0.1, .squash = 0.5},
        {.points = 3, .innerRadiusRatio = 1.0, .pointRounding = 0.3, .valleyRounding = 0.5, .squash = 0.2},
    };
    for (const StarShape& shape : shapes) {
        const QPainterPath path = starBorderPath(shape, rect);
        // Points exactly on the outline may land either way; a few in 10,000 are allowed.
        EXPECT_LE(mirrorMismatches(path, rect), 10) << shape.points << " points";
    }
}

TEST(StarBorder, TheFirstPointIsUprightUntilRotated) {
    const QRectF rect(0, 0, 100, 100);
    // A ratio of 0.1 makes four thin spikes towards the middles of the sides. (50, 3) is near the
    // top tip and (10, 10) lies in the gap between two spikes.
    const QPainterPath upright = starBorderPath({.points = 4, .innerRadiusRatio = 0.1}, rect);
    EXPECT_TRUE(upright.contains(QPointF(50, 3)));
    EXPECT_FALSE(upright.contains(QPointF(10, 10)));
    // Turning by 45 degrees swaps the two probes. On a circle of radius 50 the diagonal tip would
    // end near (14.6, 14.6), so reaching (10, 10) also needs the turned star to be scaled out to
    // the rect.
    const QPainterPath turned = starBorderPath({.points = 4, .innerRadiusRatio = 0.1, .rotation = 45}, rect);
    EXPECT_FALSE(turned.contains(QPointF(50, 3)));
    EXPECT_TRUE(turned.contains(QPointF(10, 10)));
}

TEST(StarBorder, TheOutlineStaysInsideItsRectAndFillsItAsFarAsSquashLets) {
    const StarShape shapes[] = {
        {.points = 5, .innerRadiusRatio = 0.8, .pointRounding = 0.7, .valleyRounding = 0.1, .squash = 0.5},
        {.points = 3, .innerRadiusRatio = 1.0, .pointRounding = 0.3, .valleyRounding = 0.5, .squash = 0.2},
        {.points = 4, .innerRadiusRatio = 0.1, .pointRounding = 1.0, .rotation = 45, .squash = 1.0},
        {.points = 6.4, .innerRadiusRatio = 0.8, .pointRounding = 0.5, .valleyRounding = 0.1, .squash = 0.5},
        {.points = 7, .innerRadiusRatio = 0.5, .rotation = 30, .squash = 0},
    };
    // A square, a wide and a tall rect, two of them away from the origin, so that a mistake in
    // offset or in proportions shows up.
    const QRectF rects[] = {{0, 0, 200, 200}, {10, 20, 300, 120}, {-5, 7, 80, 240}};
    for (const StarShape& shape : shapes) {
        for (const QRectF& rect : rects) {
            const QRectF bounds = starBorderPath(shape, rect).boundingRect();
            const QRectF outer = rect.adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance);
            EXPECT_TRUE(outer.contains(bounds))
                << shape.points << " points in " << rect.width() << "x" << rect.height();
            // Centred, and touching the rect at least on its narrower side.
            EXPECT_NEAR(bounds.center().x(), rect.center().x(), 1e-3);
            EXPECT_NEAR(bounds.center().y(), rect.center().y(), 1e-3);
            // A star that keeps its proportions can touch only one pair of sides, so a match in
            // either width or height is enough.
            EXPECT_TRUE(std::abs(bounds.width() - rect.width()) < 1e-3 ||
                        std::abs(bounds.height() - rect.height()) < 1e-3);
            // Squash stretches towards the rect's own proportions.
            const qreal expectedWidth = shape.squash == 1.0 ? rect.width() : bounds.width();
            // This pins the width for full squash only: in the 300 by 120 rect that star must be
            // 300 wide.
            EXPECT_NEAR(bounds.width(), expectedWidth, 1e-3);
        }
    }
}

TEST(StarBorder, WithoutSquashTheStarKeepsItsProportionsInAWideRect) {
    const StarShape shape{.points = 5, .innerRadiusRatio = 0.5};
    const QRectF square = starBorderPath(shape, {0, 0, 100, 100}).boundingRect();
    const QRectF wide = starBorderPath(shape, {0, 0, 300, 100}).boundingRect();
    // A regular five-pointed star is slightly wider than tall, so the ratio is compared with the
    // same star in a square rect and not with 1.
    EXPECT_NEAR(wide.width() / wide.height(), square.width() / square.height(), 1e-6);
}

TEST(StarBorder, AFractionalPointGrowsInSmoothly) {
    const QRectF rect(0, 0, 200, 200);
    StarShape shape{.points = 4, .innerRadiusRatio = 0.8, .pointRounding = 0.5, .valleyRounding = 0.1};
    for (const int whole : {3, 4, 8}) {
        shape.points = whole;
        const qreal atWhole = area(starBorderPath(shape, rect));
        shape.points = whole + 0.001;
        // Dividing by the area at the whole number makes the tolerance relative. A thousandth of a
        // point on either side may change the area by at most 1%, so a new point can't appear at
        // full size at once.
        EXPECT_NEAR(area(starBorderPath(shape, rect)) / atWhole, 1.0, 0.01) << "just past " << whole;
        shape.points = whole - 0.001;
        EXPECT_NEAR(area(starBorderPath(shape, rect)) / atWhole, 1.0, 0.01) << "just short of " << whole;
    }
}

TEST(StarBorder, AnEmptyRectGivesAnEmptyPath) {
    EXPECT_TRUE(starBorderPath({}, QRectF()).isEmpty());
    // A QRectF is empty as soon as one side is zero, so a height of 50 doesn't help here.
    EXPECT_TRUE(starBorderPath({}, QRectF(0, 0, 0, 50)).isEmpty());
}

} // namespace
} // namespace velyn
