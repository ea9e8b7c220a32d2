// The budget that one turn of the event loop gives to work done in slices, shared by every kind of it.

#include "common/deadline_queue.h"
#include "common/turn_budget.h"

#include "support/async.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;

void spendTheBudget() {
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() <= TurnBudget::kLength.count()) {
    }
}

TEST(TurnBudget, IsSpentOnceItsLengthHasPassedWithinATurnAndWholeAgainInTheNext) {
    TurnBudget& budget = TurnBudget::forThisThread();
    QCoreApplication::processEvents();
    EXPECT_FALSE(budget.spent()) << "the first draw of a turn starts its clock";
    spendTheBudget();
    EXPECT_TRUE(budget.spent());
    QCoreApplication::processEvents();
    EXPECT_FALSE(budget.spent()) << "a new turn has the whole budget";
}

TEST(TurnBudget, WorkThatCannotBeCutShortCountsTowardItsTurn) {
    TurnBudget& budget = TurnBudget::forThisThread();
    QCoreApplication::processEvents();
    budget.charge(); // a hand-over of results, say
    spendTheBudget();
    EXPECT_TRUE(budget.spent()) << "the first draw after it finds the turn spent";
    EXPECT_TRUE(budget.spent(0.5));
}

TEST(TurnBudget, WorkSetAsideForLaterInTheTurnLeavesLessUntilReleasedOrTheTurnEnds) {
    TurnBudget& budget = TurnBudget::forThisThread();
    const auto whole = std::chrono::nanoseconds(TurnBudget::kLength);
    for (const bool byRelease : {true, false}) {
        QCoreApplication::processEvents();
        QElapsedTimer sinceDraw;
        sinceDraw.start();
        EXPECT_FALSE(budget.spent()) << "the first draw of a turn starts its clock";
        budget.setAside(whole);
        EXPECT_TRUE(budget.spent()) << "a hand-over to come takes the whole budget";
        if (byRelease) {
            budget.release(whole);
        } else {
            QCoreApplication::processEvents();
            sinceDraw.restart();
            (void)budget.spent(); // the new turn's first draw
        }
        const bool spent = budget.spent();
        // Unless the thread was held up for a whole budget meanwhile, the budget is there again.
        if (sinceDraw.elapsed() < TurnBudget::kLength.count() - 1) {
            EXPECT_FALSE(spent) << (byRelease ? "released" : "a new turn");
        }
    }
}

TEST(TurnBudget, DeadlinesDueInATurnWhoseBudgetOtherWorkSpentRunOneNowAndTheRestInTheNextTurns) {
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
        spendTheBudget();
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
