#include "widgets/cards/common_circle_loading.h"
#include "widgets/ui_clock.h"

#include <gtest/gtest.h>

#include <memory>

namespace velyn {
namespace {

using namespace std::chrono_literals;

// Qt registers a started or resumed animation with its timer on the next turn of the event loop, and starts
// that timer on the turn after.
void letAnimationsStart() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class CircleLoadingTest : public testing::Test {
protected:
    ManualUiClock m_clock;
    std::unique_ptr<CommonCircleLoading> m_loading = std::make_unique<CommonCircleLoading>();
};

TEST_F(CircleLoadingTest, ThePointsSwellAndShrinkWhileTheStarTurnsEveryThreeSeconds) {
    m_loading->resize(48, 48);
    m_loading->show();
    letAnimationsStart();
    EXPECT_TRUE(m_loading->isAnimating());
    EXPECT_DOUBLE_EQ(m_loading->pointCount(), 3.0);

    struct Moment {
        std::chrono::milliseconds at;
        qreal points;
        qreal turn;
    };
    // The swing eases in and out: at a quarter of a second it has covered well under a quarter of its way.
    const Moment moments[] = {
        {250ms, 3.0 + 6 * 0.13, 250.0 / 3000}, {500ms, 6.0, 500.0 / 3000},
        {1000ms, 9.0, 1000.0 / 3000},          {1500ms, 6.0, 0.5},
        {2000ms, 3.0, 2000.0 / 3000},          {3000ms, 9.0, 0.0},
    };
    std::chrono::milliseconds now{0};
    for (const Moment& moment : moments) {
        m_clock.advance(moment.at - now);
        now = moment.at;
        EXPECT_NEAR(m_loading->pointCount(), moment.points, 0.15) << "at " << now.count() << " ms";
        EXPECT_NEAR(m_loading->turn(), moment.turn, 0.01) << "at " << now.count() << " ms";
    }
}

TEST_F(CircleLoadingTest, NothingTicksWhileHiddenAndItGoesOnWhereItStopped) {
    m_loading->show();
    letAnimationsStart();
    m_clock.advance(500ms);
    m_loading->hide();
    EXPECT_FALSE(m_loading->isAnimating());
    const qreal points = m_loading->pointCount();
    const qreal turn = m_loading->turn();
    m_clock.advance(1200ms);
    EXPECT_EQ(m_loading->pointCount(), points);
    EXPECT_EQ(m_loading->turn(), turn);

    m_loading->show();
    letAnimationsStart();
    EXPECT_TRUE(m_loading->isAnimating());
    m_clock.advance(500ms);
    EXPECT_NEAR(m_loading->pointCount(), 9.0, 0.15) << "a second of showing in all";
}

TEST_F(CircleLoadingTest, ItNeverStartsBeforeItIsShownAndStopsWithItsWidget) {
    m_clock.advance(1000ms);
    EXPECT_FALSE(m_loading->isAnimating());
    EXPECT_DOUBLE_EQ(m_loading->pointCount(), 3.0);
    m_loading->show();
    letAnimationsStart();
    m_clock.advance(100ms);
    m_loading.reset();
    m_clock.advance(100ms); // the animations went with the widget
}

TEST(CircleLoading, WithMotionOffTheStarStandsStill) {
    ManualUiClock clock;
    motion::setEnabled(false);
    CommonCircleLoading loading;
    loading.show();
    letAnimationsStart();
    clock.advance(500ms);
    EXPECT_FALSE(loading.isAnimating());
    EXPECT_DOUBLE_EQ(loading.pointCount(), 3.0);
    motion::setEnabled(true);
}

} // namespace
} // namespace velyn
