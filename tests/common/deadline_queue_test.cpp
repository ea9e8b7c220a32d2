// The thread's deadline queue: order of what falls due, cancelling, and calls that add others.

#include "common/deadline_queue.h"

#include "support/async.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velyn {
namespace {

using namespace std::chrono_literals;

TEST(DeadlineQueue, RunsByDeadlineThenInTheOrderAddedAndNeverWhatWasCancelled) {
    DeadlineQueue& queue = DeadlineQueue::forThisThread();
    std::vector<int> ran;
    // Added first but due last. The two calls at 10ms share a deadline, so only the order of
    // adding puts 1 before 2.
    queue.add(30ms, [&] { ran.push_back(3); });
    queue.add(10ms, [&] { ran.push_back(1); });
    queue.add(10ms, [&] { ran.push_back(2); });
    const DeadlineQueue::Handle dropped = queue.add(20ms, [&] { ran.push_back(99); });
    EXPECT_TRUE(queue.cancel(dropped));
    EXPECT_FALSE(queue.cancel(dropped)) << "a handle is cancelled once";
    ASSERT_TRUE(test::spinUntil([&] { return ran.size() == 3; }, 2s));
    // Keeps the loop turning past the cancelled call's deadline, so that a stray 99 would show up.
    test::spin(40ms);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    // The thread's queue outlives the test; a call left in it could run during a later one, with
    // references to locals that are gone.
    EXPECT_EQ(queue.waiting(), 0u);
}

TEST(DeadlineQueue, ACancelledCallLetsGoOfWhatItHoldsAtOnceAndTheRestStillRun) {
    DeadlineQueue& queue = DeadlineQueue::forThisThread();
    const auto held = std::make_shared<int>(0);
    std::vector<int> ran;
    const DeadlineQueue::Handle waiting = queue.add(1h, [held] {});
    queue.add(10ms, [&] { ran.push_back(1); });
    const DeadlineQueue::Handle dropped = queue.add(5ms, [&, held] { ran.push_back(99); });
    queue.add(5ms, [&] { ran.push_back(0); });
    // One reference is the local's own and two sit in the captures of queued calls.
    EXPECT_EQ(held.use_count(), 3);
    EXPECT_TRUE(queue.cancel(dropped));
    EXPECT_TRUE(queue.cancel(waiting));
    EXPECT_EQ(held.use_count(), 1) << "not kept until its deadline";
    // The calls left are 1, due at 10ms, and 0, due at 5ms; 0 runs first although it was added
    // last.
    EXPECT_EQ(queue.waiting(), 2u);
    ASSERT_TRUE(test::spinUntil([&] { return ran.size() == 2; }, 2s));
    EXPECT_EQ(ran, (std::vector<int>{0, 1}));
    EXPECT_EQ(queue.waiting(), 0u);
}

TEST(DeadlineQueue, ACallMayCancelAnotherDueWithItAndWhatItAddsAtOnceWaitsForTheNextTurn) {
    DeadlineQueue& queue = DeadlineQueue::forThisThread();
    std::vector<int> ran;
    // Declared ahead of the first call, which captures it by reference. The handle is filled in
    // below, before the loop turns and that call reads it.
    DeadlineQueue::Handle second = 0;
    queue.add(5ms, [&] {
        ran.push_back(1);
        queue.cancel(second);
        queue.add(0ms, [&] { ran.push_back(3); });
    });
    second = queue.add(5ms, [&] { ran.push_back(2); });
    ASSERT_TRUE(test::spinUntil([&] { return ran.size() == 2; }, 2s));
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST(DeadlineQueue, AScheduledCallIsCancelledWhenItGoesUnlessItHasRun) {
    int runs = 0;
    {
        // Goes out of scope before the event loop turns, so its call must not run. If it did, the
        // count would pass 1 by the end of the extra 20ms.
        ScheduledCall call(5ms, [&] { ++runs; });
    }
    ScheduledCall kept(5ms, [&] { ++runs; });
    ASSERT_TRUE(test::spinUntil([&] { return runs == 1; }, 2s));
    test::spin(20ms);
    EXPECT_EQ(runs, 1);
    kept.cancel(); // after it ran: harmless
}

} // namespace
} // namespace velyn
