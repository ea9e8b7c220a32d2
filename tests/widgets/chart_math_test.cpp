/*
 * Pins down the arithmetic behind the line and donut charts without creating a widget. For lines
 * it follows the data through normalising, interpolating between two series, and building the
 * path, fill and gradient; for donuts it covers ring geometry, arcs and the logarithmic
 * interpolation of weights. Expected values are worked out by hand from small inputs, so a change
 * to a formula shows up as a number.
 */
#include "common/extensions.h"
#include "widgets/charts/chart_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace velyn::chart {
// Found by gtest through the point's namespace.
inline void PrintTo(const Point& point, std::ostream* out) {
    *out << "(" << point.x << ", " << point.y << ")";
}
} // namespace velyn::chart

using namespace velyn;
using chart::Point;

namespace {

// Stands for a missing value. NaN compares unequal even to itself, so the expected lists hold the
// 0 it is mapped to.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(LineChartMath, NormalisesASeriesIntoTheUnitSquare) {
    struct Case {
        const char* name;
        QList<Point> series;
        QList<Point> expected;
    };
    // Each axis maps as (v - min) / (max - min), and the points keep their order. In the unsorted
    // case x = 2 within 0..4 and y = 20 within 10..30 both give 0.5. An axis without extent gives
    // 0, where the formula would divide by zero.
    const QList<Case> cases = {
        {"empty", {}, {}},
        {"flat line lies at 0", {{0, 5}, {10, 5}}, {{0, 0}, {1, 0}}},
        {"single point", {{3, 7}}, {{0, 0}}},
        {"both axes by their extents, x unsorted", {{4, 10}, {0, 30}, {2, 20}}, {{1, 0}, {0, 1}, {0.5, 0.5}}},
        {"a missing value maps to 0 and does not stretch the others",
         {{0, 10}, {1, kNaN}, {2, 30}},
         {{0, 0}, {0.5, 0}, {1, 1}}},
        {"all values missing", {{0, kNaN}, {1, kNaN}}, {{0, 0}, {1, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chart::normalizedPoints(c.series), c.expected) << c.name;
}

TEST(LineChartMath, InterpolationMovesSharedPointsAndPlacesNewOnesAtOnce) {
    const QList<Point> previous{{0, 0}, {1, 1}};
    const QList<Point> current{{0, 1}, {0.5, 0}, {1, 0.5}};
    // Points pair up by index. The third has no predecessor, so it stands at its target {1, 0.5}
    // from progress 0 on. At 0.5 the second lies midway between {1, 1} and {0.5, 0}, at {0.75,
    // 0.5}.
    EXPECT_EQ(chart::interpolatePoints(previous, current, 0), (QList<Point>{{0, 0}, {1, 1}, {1, 0.5}}));
    EXPECT_EQ(chart::interpolatePoints(previous, current, 0.5),
              (QList<Point>{{0, 0.5}, {0.75, 0.5}, {1, 0.5}}));
    EXPECT_EQ(chart::interpolatePoints(previous, current, 1), current);
    // Fewer new points: the old extra ones are dropped.
    EXPECT_EQ(chart::interpolatePoints(current, previous, 1), previous);
}

TEST(LineChartMath, LineKeepsToTheTopSeventyPercentAndSmoothsThroughMidpoints) {
    const QSizeF size(200, 100);
    // The unit square's y grows upwards and is scaled to 0.7 of the height: 0 lands at 70 and 1 at
    // the top edge, 0.
    const QPainterPath straight = chart::linePath({{0, 0}, {1, 1}}, size);
    ASSERT_EQ(straight.elementCount(), 2);
    EXPECT_EQ(QPointF(straight.elementAt(0)), QPointF(0, 70));
    EXPECT_EQ(QPointF(straight.elementAt(1)), QPointF(200, 0));

    // Three points: a quadratic segment controlled by the middle point ending halfway to the last one, then a
    // straight line to the last.
    const QPainterPath curved = chart::linePath({{0, 0}, {0.5, 1}, {1, 0}}, size);
    EXPECT_EQ(curved.currentPosition(), QPointF(200, 70));
    // The curve stays below its control point: at t = 2/3 it peaks at 70/9 + 4 * 35/9.
    EXPECT_NEAR(curved.boundingRect().top(), 70.0 / 9 + 140.0 / 9, 1e-6);
    EXPECT_TRUE(chart::linePath({}, size).isEmpty());

    // One point: the fill runs from (0, 0.7 H) down past the bottom edge; the line has no length.
    const QPainterPath single = chart::linePath({{0, 0}}, size);
    EXPECT_EQ(single.length(), 0);
    const QRectF fill = chart::fillPath(single, size).boundingRect();
    // The height of 34 runs from 70 to 104, which is 4 past the bottom edge of 100.
    EXPECT_EQ(fill, QRectF(0, 70, 200, 34));
}

TEST(LineChartMath, FillFadesFromThirtyEightToTenPercentOfTheLineColour) {
    const QLinearGradient gradient = chart::fillGradient(QSizeF(200, 100), QColor(0xFF336699));
    EXPECT_EQ(gradient.start(), QPointF(0, 0));
    // The gradient ends at 104, level with the overhang of the fill, so it fades across the fill's
    // full depth.
    EXPECT_EQ(gradient.finalStop(), QPointF(0, 104));
    ASSERT_EQ(gradient.stops().size(), 2);
    // 0x61 is 97, which is 38 percent of 255.
    EXPECT_EQ(gradient.stops().at(0).second, QColor::fromRgba(0x61336699));
    EXPECT_EQ(gradient.stops().at(1).second, QColor::fromRgba(0x0F336699));
}

TEST(DonutChartMath, RingAndGapAtOneHundredSquare) {
    struct Case {
        double textScale;
        double ringWidth;
        double diameter;
        double gap;
    };
    // Half of the text scale's change reaches the ring: 1.4 makes 10 into 12, and 0.8 makes it 9.
    // The diameter is the side less the ring width, 100 - 10 = 90, and the gap is 2.4 * asin(ring
    // width / diameter), about 0.2672 radians for 10 and 90.
    const Case cases[] = {
        {1.0, 10, 90, 0.2672},
        {1.4, 12, 88, 2.4 * std::asin(12.0 / 88)},
        {0.8, 9, 91, 2.4 * std::asin(9.0 / 91)},
    };
    for (const Case& c : cases) {
        const chart::DonutGeometry ring = chart::donutGeometry(QSizeF(100, 100), ap(10, c.textScale));
        EXPECT_DOUBLE_EQ(ring.ringWidth, c.ringWidth) << c.textScale;
        EXPECT_DOUBLE_EQ(ring.diameter, c.diameter) << c.textScale;
        EXPECT_NEAR(ring.gap, c.gap, 1e-4) << c.textScale;
        EXPECT_EQ(ring.centre, QPointF(50, 50));
    }
    // A wide area: the ring fits the shorter side.
    EXPECT_DOUBLE_EQ(chart::donutGeometry(QSizeF(300, 100), 10).diameter, 90);
}

TEST(DonutChartMath, TwoEmptySlicesMakeEqualHalvesSeparatedByGaps) {
    const double gap = 0.2672;
    const QList<chart::DonutArc> arcs =
        chart::donutArcs({DonutChartData(0, Qt::red), DonutChartData(0, Qt::blue)}, gap);
    ASSERT_EQ(arcs.size(), 2);
    // Both slices weigh 1, as a value of 0 is stored plus one. Two gaps leave 2 * pi - 2 * gap to
    // share, so each slice sweeps pi - gap.
    EXPECT_DOUBLE_EQ(arcs[0].sweep, std::numbers::pi - gap);
    EXPECT_DOUBLE_EQ(arcs[1].sweep, arcs[0].sweep);
    // Angles start at twelve o'clock, which is -pi / 2. Half a gap is added so that the first gap
    // sits evenly across the top.
    EXPECT_DOUBLE_EQ(arcs[0].start, gap / 2 - std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(arcs[1].start, arcs[0].start + arcs[0].sweep + gap);
    EXPECT_EQ(arcs[1].color, QColor(Qt::blue));

    // A slice of no weight is left out without taking a gap's turn; no weight at all draws nothing.
    const QList<chart::DonutArc> skipping =
        chart::donutArcs({DonutChartData(-1, Qt::red), DonutChartData(1, Qt::blue)}, gap);
    ASSERT_EQ(skipping.size(), 1);
    EXPECT_DOUBLE_EQ(skipping[0].start, gap / 2 - std::numbers::pi / 2);
    EXPECT_TRUE(chart::donutArcs({DonutChartData(-1, Qt::red)}, gap).isEmpty());
    EXPECT_TRUE(chart::donutArcs({}, gap).isEmpty());
    EXPECT_TRUE(chart::donutArcs({DonutChartData(kNaN, Qt::red)}, gap).isEmpty());
}

TEST(DonutChartMath, InterpolatesWeightsOnALogScale) {
    const QList<DonutChartData> old{DonutChartData(4, Qt::red), DonutChartData(0, Qt::red)};
    const QList<DonutChartData> next{DonutChartData(99, Qt::blue), DonutChartData(0, Qt::green)};
    // Stored weights 5 and 1 move to 100 and 1; every interpolated record adds its own 1.
    const double halfway = std::pow(10.0, (std::log10(5.0) + 1 + 3) / 2 - 1) + 1;
    struct Case {
        double progress;
        double first;
        double second;
    };
    // For the halfway case the shifted logarithms of 5 and 100 are about 1.70 and 3. Their mean of
    // 2.35 goes back through 10^1.35 to 22.36, and the record's own 1 makes it 23.36.
    const Case cases[] = {{0, 6, 2}, {0.5, halfway, 2}, {1, 101, 2}};
    for (const Case& c : cases) {
        const QList<DonutChartData> frame = chart::interpolateDonutData(old, next, c.progress);
        ASSERT_EQ(frame.size(), 2);
        EXPECT_NEAR(frame[0].value(), c.first, 1e-9) << c.progress;
        EXPECT_NEAR(frame[1].value(), c.second, 1e-9) << c.progress;
        // Colours do not blend: the new list's colours hold from progress 0.
        EXPECT_EQ(frame[0].color(), QColor(Qt::blue));
        EXPECT_EQ(frame[1].color(), QColor(Qt::green));
    }
    // Below the floor a weight counts as nothing on the log scale.
    const QList<DonutChartData> tiny{DonutChartData(-0.95, Qt::red)};
    // The stored weight is 0.05, and log10(w) + 1 is already 0 at 0.1. The result is therefore
    // weight 0 plus the record's own 1.
    EXPECT_NEAR(chart::interpolateDonutData(tiny, tiny, 0)[0].value(), 1, 1e-12);

    const QList<DonutChartData> longer{DonutChartData(1, Qt::red), DonutChartData(2, Qt::red),
                                       DonutChartData(3, Qt::red)};
    // Lists of different length are not interpolated; the new one comes back as it is, without the
    // added 1.
    EXPECT_EQ(chart::interpolateDonutData(old, longer, 0.5), longer);
    EXPECT_TRUE(chart::interpolateDonutData(old, {}, 0.5).isEmpty());
}

TEST(DonutChartData, StoresValuePlusOneAndComparesByWeightAndColour) {
    const DonutChartData none(0, Qt::red);
    EXPECT_EQ(none.value(), 1);
    EXPECT_EQ(none, DonutChartData(0, Qt::red));
    EXPECT_NE(none, DonutChartData(0, Qt::blue));
    EXPECT_NE(none, DonutChartData(1, Qt::red));
    // Equal records must hash alike, or a hash container would hold duplicates.
    EXPECT_EQ(qHash(none), qHash(DonutChartData(0, Qt::red)));
    EXPECT_EQ(none.toString(), QStringLiteral("DonutChartData{_value: 1.0}"));
    EXPECT_EQ(DonutChartData(1.5, Qt::red).toString(), QStringLiteral("DonutChartData{_value: 2.5}"));
}

} // namespace
