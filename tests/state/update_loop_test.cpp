#include "state/global_state.h"
#include "support/async.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace velyn {
namespace {

using namespace std::chrono_literals;
using test::spin;
using test::spinUntil;

constexpr auto kInterval = 10ms;

UpdateTask counting(int& count) {
    return [&count]() -> QCoro::Task<void> {
        ++count;
        co_return;
    };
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
    spin(kInterval * 5);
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
    const UpdateTask slow = [&count]() -> QCoro::Task<void> {
        ++count;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20ms);
        co_await timer;
    };
    start(QList<UpdateTask>{slow});
    ASSERT_FALSE(state.hasPendingUpdate()) << "the first pass is still running";
    state.stopUpdateTasks();
    spin(kInterval * 8);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(state.hasPendingUpdate());

    // A start that comes after the stop, still during the pass, keeps the loop going with its list.
    int other = 0;
    start(QList<UpdateTask>{slow});
    state.stopUpdateTasks();
    start(QList<UpdateTask>{counting(other)});
    ASSERT_TRUE(spinUntil([&] { return other >= 2; }));
    EXPECT_EQ(count, 2);
}

// A state that goes while a task of its pass still waits: the pass must end without touching it.
TEST(UpdateLoopLifetime, AStateDestroyedDuringItsPassIsNotTouchedWhenTheTaskEnds) {
    auto state = std::make_unique<GlobalState>();
    state->setUpdateInterval(kInterval);
    bool taskEnded = false;
    UpdateTask slow = [&taskEnded]() -> QCoro::Task<void> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20ms);
        co_await qCoro(&timer, &QTimer::timeout);
        taskEnded = true;
    };
    QCoro::Task<void> pass = state->startUpdateTasks(QList<UpdateTask>{slow});
    state.reset();
    ASSERT_TRUE(spinUntil([&] { return taskEnded; }));
    spin(kInterval * 3);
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
    spin(kInterval * 5);
    EXPECT_EQ(count, 1);
}

} // namespace
} // namespace velyn
