/*
 * Runs the chart widgets against a manual clock and checks what they show during and after an
 * animation, then renders them to an image to check single pixels. Setting data either starts an
 * animation, which advancing the clock carries to its end, or takes effect at once; the tests mark
 * out which inputs do which. Sample points are chosen from the chart geometry, so a change in ring
 * width or fill overhang moves them.
 */
#include "widgets/charts/chart_math.h"
#include "widgets/charts/donut_chart.h"
#include "widgets/charts/line_chart.h"
#include "widgets/ui_clock.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace velyn;
using namespace std::chrono_literals;
using chart::Point;

namespace {

// The widget painted alone onto a transparent image.
QImage paintAlone(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // No window background is drawn, so zero alpha in the image means that the chart painted
    // nothing there.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

class LineChartTest : public ::testing::Test {
protected:
    // Gives the chart its first series and lets more than the 300 ms duration pass, so each test
    // starts from a chart at rest.
    void SetUp() override {
        chart.resize(200, 100);
        chart.setDuration(300ms);
        chart.setPoints(first);
        clock.advance(1000ms);
    }

    // Declared before the chart, so the clock exists when the chart is built and is destroyed
    // after it.
    ManualUiClock clock;
    LineChart chart;
    QList<Point> first{{0, 0}, {1, 10}};
};

TEST_F(LineChartTest, TheSameListDoesNotAnimateButAnEqualNewListDoes) {
    // Copying a QList shares its storage, so this is still the list given in SetUp(). The braces
    // further down build separate storage with equal contents, which the chart treats as new.
    const QList<Point> sameList = first;
    chart.setPoints(sameList);
    EXPECT_FALSE(chart.isAnimating());

    const QList<Point> equalContents{{0, 0}, {1, 10}};
    chart.setPoints(equalContents);
    EXPECT_TRUE(chart.isAnimating());
    clock.advance(150ms);
    EXPECT_NEAR(chart.progress(), 0.5, 0.06);
    clock.advance(200ms);
    EXPECT_FALSE(chart.isAnimating());
    EXPECT_EQ(chart.progress(), 1);
}

TEST_F(LineChartTest, ANewSeriesMovesFromThePreviousOne) {
    chart.setPoints({{0, 10}, {1, 0}, {2, 5}});
    // Both series are reported normalised: the old y values 0 and 10 become 0 and 1, the new 10, 0
    // and 5 become 1, 0 and 0.5.
    EXPECT_EQ(chart.previousRenderPoints(), (QList<Point>{{0, 0}, {1, 1}}));
    EXPECT_EQ(chart.renderPoints(), (QList<Point>{{0, 1}, {0.5, 0}, {1, 0.5}}));
    EXPECT_EQ(chart.progress(), 0);
    clock.advance(300ms);
    EXPECT_EQ(chart.progress(), 1);
}

TEST(LineChartFirstSeries, IsShownAtOnce) {
    ManualUiClock clock;
    LineChart chart;
    chart.setDuration(300ms);
    chart.setPoints({{0, 1}, {1, 2}});
    EXPECT_FALSE(chart.isAnimating());
    EXPECT_EQ(chart.previousRenderPoints(), chart.renderPoints());
}

TEST_F(LineChartTest, ZeroDurationShowsTheNewSeriesAtOnce) {
    chart.setDuration(0ms);
    chart.setPoints({{0, 1}, {1, 1}});
    EXPECT_FALSE(chart.isAnimating());
    EXPECT_EQ(chart.progress(), 1);
}

TEST_F(LineChartTest, OnePointFillsBelowSeventyPercentAndDrawsNoLine) {
    chart.setColor(QColor(0xFF2060C0));
    chart.setPoints({{5, 5}});
    clock.advance(1000ms);
    const QImage image = paintAlone(chart);
    // The fill is the triangle from the point (0, 70) to the bottom corners 4 below the edge.
    EXPECT_EQ(qAlpha(image.pixel(100, 40)), 0);
    // The triangle's upper edge runs from (0, 70) to (200, 104) and passes y = 87 at x = 100, so
    // 80 is still above the fill and 95 is inside it.
    EXPECT_EQ(qAlpha(image.pixel(100, 80)), 0);
    EXPECT_GT(qAlpha(image.pixel(100, 95)), 0);
    // 97 is the gradient's alpha at its top; an opaque line here would exceed it.
    EXPECT_LT(qAlpha(image.pixel(100, 95)), 97); // faded, and no line over it
}

TEST(DonutChartTest, SameLengthAnimatesOnALogScaleAndOtherLengthsJump) {
    ManualUiClock clock;
    DonutChart donut;
    donut.resize(100, 100);
    const QList<DonutChartData> first{DonutChartData(0, Qt::red), DonutChartData(0, Qt::blue)};
    donut.setData(first);
    EXPECT_FALSE(donut.isAnimating());
    EXPECT_EQ(donut.shownData(), first);

    donut.setData(QList<DonutChartData>(first));
    EXPECT_FALSE(donut.isAnimating());

    const QList<DonutChartData> second{DonutChartData(99, Qt::red), DonutChartData(0, Qt::blue)};
    donut.setData(second);
    EXPECT_TRUE(donut.isAnimating());
    EXPECT_DOUBLE_EQ(donut.shownData().at(0).value(), 2); // the old weight 1, plus 1
    clock.advance(300ms);
    EXPECT_FALSE(donut.isAnimating());
    // The new weight is 100, and the interpolated record adds its own 1.
    EXPECT_DOUBLE_EQ(donut.shownData().at(0).value(), 101);

    const QList<DonutChartData> third{DonutChartData(5, Qt::green)};
    donut.setData(third);
    EXPECT_FALSE(donut.isAnimating());
    // Two slices became one, so the data is shown unchanged, without the 1 that interpolation
    // adds.
    EXPECT_EQ(donut.shownData(), third);
}

TEST(DonutChartTest, TwoEmptySlicesPaintTheRightAndLeftHalves) {
    DonutChart donut;
    donut.resize(100, 100);
    donut.setData({DonutChartData(0, Qt::red), DonutChartData(0, Qt::blue)});
    const QImage image = paintAlone(donut);
    // With a ring 10 wide and 90 across, the middle of the stroke lies 5 pixels inside the edge,
    // at x = 5 and x = 95. The first slice runs clockwise from the top, so it takes the right
    // half.
    EXPECT_EQ(QColor(image.pixel(95, 50)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(5, 50)), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(image.pixel(50, 50)), 0); // the hole
}

TEST(DonutChartTest, NothingToDrawLeavesTheAreaEmpty) {
    DonutChart donut;
    donut.resize(100, 100);
    donut.setData({DonutChartData(-1, Qt::red)});
    const QImage image = paintAlone(donut);
    EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32).pixel(95, 50), 0u);
}

} // namespace
