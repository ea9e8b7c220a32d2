/*
 * Drives a throttle with a clock that is advanced by hand, so the test picks the exact moment at
 * which a window ends and needs no real waiting.
 */
#include "widgets/trailing_throttle.h"
#include "widgets/ui_clock.h"

#include <gtest/gtest.h>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

TEST(TrailingThrottle, ABurstRunsOnceWhenItsWindowEndsAndTheNextRequestOpensANewWindow) {
    ManualUiClock clock;
    int fired = 0;
    TrailingThrottle throttle(250ms, [&fired] { ++fired; });
    EXPECT_FALSE(throttle.isPending());

    throttle.request();
    clock.advance(100ms);
    throttle.request();
    clock.advance(149ms);
    throttle.request();
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(throttle.isPending());
    // 100 + 149 + 1 = 250 ms since the first request; a window restarted by the second request
    // would end only at 350.
    clock.advance(1ms);
    EXPECT_EQ(fired, 1) << "the window opened by the first request, not moved by the later ones";
    EXPECT_FALSE(throttle.isPending());

    clock.advance(1000ms);
    EXPECT_EQ(fired, 1) << "nothing requested, nothing run";
    throttle.request();
    clock.advance(250ms);
    EXPECT_EQ(fired, 2);
}

} // namespace
} // namespace velyn::test
