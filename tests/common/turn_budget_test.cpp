// The budget that one turn of the event loop gives to work done in slices, shared by every kind of it.

#include "common/clock.h"
#include "common/deadline_queue.h"
#include "common/turn_budget.h"

#include "support/async.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;

// The thread's budget measured on a clock that moves only when the test spends time.
class ManualTurns {
public:
    ManualTurns() { TurnBudget::forThisThread().setClock(&m_clock); }
    ~ManualTurns() { TurnBudget::forThisThread().setClock(nullptr); }
    ManualTurns(const ManualTurns&) = delete;
    ManualTurns& operator=(const ManualTurns&) = delete;

    void spend(std::chrono::milliseconds time) { m_clock.advanceMillis(time.count()); }
    void spendTheBudget() { spend(TurnBudget::kLength); }

private:
    ManualClock m_clock = ManualClock::atMillis(1000);
};

TEST(TurnBudget, IsSpentOnceItsLengthHasPassedWithinATurnAndWholeAgainInTheNext) {
    ManualTurns time;
    TurnBudget& budget = TurnBudget::forThisThread();
    QCoreApplication::processEvents();
    EXPECT_FALSE(budget.spent()) << "the first draw of a turn starts its clock";
    time.spend(TurnBudget::kLength - 1ms);
    EXPECT_FALSE(budget.spent());
    EXPECT_TRUE(budget.spent(0.5));
    time.spend(1ms);
    EXPECT_TRUE(budget.spent());
    QCoreApplication::processEvents();
    EXPECT_FALSE(budget.spent()) << "a new turn has the whole budget";
}

TEST(TurnBudget, WorkThatCannotBeCutShortCountsTowardItsTurn) {
    ManualTurns time;
    TurnBudget& budget = TurnBudget::forThisThread();
    QCoreApplication::processEvents();
    budget.charge(); // a hand-over of results, say
    time.spendTheBudget();
    EXPECT_TRUE(budget.spent()) << "the first draw after it finds the turn spent";
    EXPECT_TRUE(budget.spent(0.5));
}

TEST(TurnBudget, WorkSetAsideForLaterInTheTurnLeavesLessUntilReleasedOrTheTurnEnds) {
    ManualTurns time;
    TurnBudget& budget = TurnBudget::forThisThread();
    const auto whole = std::chrono::nanoseconds(TurnBudget::kLength);
    for (const bool byRelease : {true, false}) {
        QCoreApplication::processEvents();
        EXPECT_FALSE(budget.spent()) << "the first draw of a turn starts its clock";
        time.spend(1ms);
        budget.setAside(whole / 2);
        EXPECT_FALSE(budget.spent()) << "what is set aside and what has passed leave some budget";
        budget.setAside(whole / 2);
        EXPECT_TRUE(budget.spent()) << "a hand-over to come takes the rest of the budget";
        if (byRelease) {
            budget.release(whole);
        } else {
            QCoreApplication::processEvents();
            (void)budget.spent(); // the new turn's first draw
        }
        EXPECT_FALSE(budget.spent()) << (byRelease ? "released" : "a new turn");
    }
}

TEST(TurnBudget, DeadlinesDueInATurnWhoseBudgetOtherWorkSpentRunOneNowAndTheRestInTheNextTurns) {
    ManualTurns time;
    int turn = 0;
    const QMetaObject::Connection counting = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++turn; });
    int busyTurn = -1;
    std::vector<int> ranIn;
    // Other work of the same turn (a timer started before the queue's, so it fires first): it spends the
    // budget before the queue's calls run.
    QTimer busy;
    busy.setSingleShot(true);
    busy.setTimerType(Qt::PreciseTimer);
    QObject::connect(&busy, &QTimer::timeout, [&] {
        busyTurn = turn;
        (void)TurnBudget::forThisThread().spent();
        time.spendTheBudget();
    });
    busy.start(0ms);
    DeadlineQueue& queue = DeadlineQueue::forThisThread();
    queue.add(0ms, [&] { ranIn.push_back(turn); });
    queue.add(0ms, [&] { ranIn.push_back(turn); });
    EXPECT_TRUE(test::spinUntil([&] { return ranIn.size() == 2; }, 2s));
    QObject::disconnect(counting);
    ASSERT_EQ(ranIn.size(), 2u);
    EXPECT_EQ(ranIn[0], busyTurn) << "one call runs whatever the budget";
    EXPECT_GT(ranIn[1], ranIn[0]) << "the rest wait for a turn with budget left";
}

} // namespace
} // namespace velyn
