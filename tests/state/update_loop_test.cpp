#include "common/completer.h"
#include "state/global_state.h"
#include "support/async.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <stdexcept>

namespace velyn {
namespace {

using namespace std::chrono_literals;
using test::spinUntil;

constexpr auto kInterval = 10ms;

UpdateTask counting(int& count) {
    return [&count]() -> QCoro::Task<void> {
        ++count;
        co_return;
    };
}

// A task that counts its runs and then waits until the test lets it end.
UpdateTask waitingFor(const Completer<void>& release, int& count) {
    return [release, &count]() -> QCoro::Task<void> {
        ++count;
        co_await release;
    };
}

// Delivers what the event loop has queued, without letting time pass. A loop that is not pending has no
// timer armed, so once the queue is empty nothing can start another pass.
void deliverQueued() {
    QCoreApplication::processEvents();
}

class UpdateLoop : public ::testing::Test {
protected:
    UpdateLoop() { state.setUpdateInterval(kInterval); }
    ~UpdateLoop() override { state.stopUpdateTasks(); }

    void start(std::optional<QList<UpdateTask>> tasks) {
        running.push_back(state.startUpdateTasks(std::move(tasks)));
    }

    GlobalState state;
    std::vector<QCoro::Task<void>> running;
};

TEST_F(UpdateLoop, PassesFollowEachOtherUntilStopped) {
    int count = 0;
    start(QList<UpdateTask>{counting(count)});
    EXPECT_EQ(count, 1) << "the first pass runs at once";
    EXPECT_TRUE(state.hasPendingUpdate());
    ASSERT_TRUE(spinUntil([&] { return count >= 4; }));

    state.stopUpdateTasks();
    EXPECT_FALSE(state.hasPendingUpdate());
    const int stoppedAt = count;
    deliverQueued();
    EXPECT_EQ(count, stoppedAt);
}

TEST_F(UpdateLoop, AListGivenWhileATimerIsPendingIsIgnored) {
    int first = 0;
    int second = 0;
    start(QList<UpdateTask>{counting(first)});
    ASSERT_TRUE(state.hasPendingUpdate());
    start(QList<UpdateTask>{counting(second)});
    ASSERT_TRUE(spinUntil([&] { return first >= 3; }));
    EXPECT_EQ(second, 0);
}

TEST_F(UpdateLoop, AnEmptyListWithoutAnEarlierOneArmsNothing) {
    start(QList<UpdateTask>{});
    start(std::nullopt);
    EXPECT_FALSE(state.hasPendingUpdate());
}

TEST_F(UpdateLoop, AFailingTaskIsLoggedAndTheLoopGoesOn) {
    int failures = 0;
    int after = 0;
    const UpdateTask failing = [&failures]() -> QCoro::Task<void> {
        ++failures;
        throw std::runtime_error("traffic query failed");
        co_return;
    };
    start(QList<UpdateTask>{failing, counting(after)});
    EXPECT_EQ(after, 1) << "the rest of the pass still runs";
    ASSERT_TRUE(spinUntil([&] { return failures >= 3 && after >= 3; }));
}

TEST_F(UpdateLoop, AStopDuringAPassEndsTheLoopAfterIt) {
    int count = 0;
    Completer<void> firstPass;
    start(QList<UpdateTask>{waitingFor(firstPass, count)});
    ASSERT_FALSE(state.hasPendingUpdate()) << "the first pass is still running";
    state.stopUpdateTasks();
    firstPass.complete();
    EXPECT_FALSE(state.hasPendingUpdate());
    deliverQueued();
    EXPECT_EQ(count, 1);

    // A start that comes after the stop, still during the pass, keeps the loop going with its list.
    int again = 0;
    int other = 0;
    Completer<void> secondPass;
    start(QList<UpdateTask>{waitingFor(secondPass, again)});
    state.stopUpdateTasks();
    start(QList<UpdateTask>{counting(other)});
    secondPass.complete();
    ASSERT_TRUE(spinUntil([&] { return other >= 2; }));
    EXPECT_EQ(again, 1);
}

// A state that goes while a task of its pass still waits: the pass must end without touching it.
TEST(UpdateLoopLifetime, AStateDestroyedDuringItsPassIsNotTouchedWhenTheTaskEnds) {
    auto state = std::make_unique<GlobalState>();
    state->setUpdateInterval(kInterval);
    int count = 0;
    Completer<void> release;
    QCoro::Task<void> pass = state->startUpdateTasks(QList<UpdateTask>{waitingFor(release, count)});
    state.reset();
    release.complete();
    deliverQueued();
    EXPECT_TRUE(pass.isReady());
}

// Tasks whose owner has gone (a controller that started the proxy and was destroyed) end the loop.
TEST_F(UpdateLoop, ATaskWhoseOwnerHasGoneEndsTheLoop) {
    int count = 0;
    UpdateTask orphaned = [&count]() -> QCoro::Task<void> {
        ++count;
        throw OwnerGone{};
        co_return;
    };
    start(QList<UpdateTask>{orphaned});
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(state.hasPendingUpdate());
    deliverQueued();
    EXPECT_EQ(count, 1);
}

} // namespace
} // namespace velyn
