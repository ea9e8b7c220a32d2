/*
 * Exercises the asynchronous helpers on a real event loop: withTimeout, which races an operation
 * against a timer, the one-shot Completer slots that coroutines wait on, and retry. Copies of a
 * Completer share one state, so a test can keep one handle, give another to a waiting coroutine
 * and settle it later. The timing tests first await the result, then spin the loop until the
 * clean-up has run, because the clean-up comes after the result has been handed back.
 */
#include "common/completer.h"
#include "common/future_ext.h"

#include "support/async.h"

#include <QElapsedTimer>
#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

namespace velyn {
namespace {

using namespace std::chrono_literals;

// Scaled down from 180 s and 300 ms.
constexpr auto kTimeout = 80ms;
// With a limit of 80 ms and this margin, the clean-up is due no earlier than 120 ms after the
// start.
constexpr auto kMargin = 40ms;


// Operations that answer or fail only when the test opens their gate, and count how many ran to their end.
struct GatedOperations {
    // Both operations wait on this one gate, so a single complete() releases however many have
    // been started.
    Completer<void> gate;
    int ended = 0;

    QCoro::Task<QString> answer(QString text) {
        // The copy lives in the coroutine frame and keeps its own handle to the gate's state. The
        // count is still reached through the struct, so the struct must outlive the operations it
        // started.
        const Completer<void> opened = gate;
        co_await opened;
        ++ended;
        co_return text;
    }
    QCoro::Task<QString> failure() {
        const Completer<void> opened = gate;
        co_await opened;
        ++ended;
        throw std::runtime_error("operation failed");
    }
};

TEST(WithTimeout, OperationThatNeverCompletesYieldsTheTimeoutValueThenCleansUp) {
    Completer<QString> neverAnswered;
    QElapsedTimer elapsed;
    QStringList order;
    // The value -1 means the clean-up has not run; 0 would not do, since it is a possible elapsed
    // time.
    qint64 cleanedUpAt = -1;
    elapsed.start();

    const QString result = test::await(
        withTimeout(neverAnswered.future(), {.timeout = kTimeout,
                                             .onTimeout =
                                                 [&] {
                                                     order.append(QStringLiteral("time-out"));
                                                     return QStringLiteral("timed out");
                                                 },
                                             .onCleanup =
                                                 [&] {
                                                     order.append(QStringLiteral("clean-up"));
                                                     cleanedUpAt = elapsed.elapsed();
                                                 },
                                             .cleanupMargin = kMargin}));

    EXPECT_EQ(result, QStringLiteral("timed out"));
    EXPECT_GE(elapsed.elapsed(), kTimeout.count());
    // The handlers capture locals of this test by reference, so the test must not return before
    // the clean-up has run.
    ASSERT_TRUE(test::spinUntil([&] { return cleanedUpAt >= 0; }));
    // A late event loop may run both in one turn; the clean-up still comes second and never early.
    EXPECT_EQ(order, QStringList({QStringLiteral("time-out"), QStringLiteral("clean-up")}));
    EXPECT_GE(cleanedUpAt, (kTimeout + kMargin).count());
    // The abandoned wait ends only with its slot; left waiting, its frame would never be freed.
    neverAnswered.safeCompleter();
}

TEST(WithTimeout, ResultInTimeIsYieldedAndCleanUpStillRunsAtItsTime) {
    QElapsedTimer elapsed;
    qint64 cleanedUpAt = -1;
    bool timeoutHandlerCalled = false;
    Completer<QString> answered;
    // Settled before the wait begins, so the reply wins the race and the timeout handler must stay
    // silent, even once the clean-up time has passed.
    answered.complete(QStringLiteral("reply"));
    elapsed.start();

    const QString result = test::await(withTimeout(answered.future(),
                                                   {.timeout = kTimeout,
                                                    .onTimeout =
                                                        [&] {
                                                            timeoutHandlerCalled = true;
                                                            return QString();
                                                        },
                                                    .onCleanup = [&] { cleanedUpAt = elapsed.elapsed(); },
                                                    .cleanupMargin = kMargin}));

    EXPECT_EQ(result, QStringLiteral("reply"));
    EXPECT_FALSE(timeoutHandlerCalled);
    EXPECT_EQ(cleanedUpAt, -1) << "clean-up waits for its time even after a result in time";
    ASSERT_TRUE(test::spinUntil([&] { return cleanedUpAt >= 0; }));
    EXPECT_GE(cleanedUpAt, (kTimeout + kMargin).count());
    EXPECT_FALSE(timeoutHandlerCalled);
}

TEST(WithTimeout, FailureInTimePassesOn) {
    GatedOperations inTime;
    // Opened before failure() starts, so the exception arrives well inside the limit and has to
    // reach the caller instead of turning into the timeout value.
    inTime.gate.complete();
    EXPECT_THROW(test::await(withTimeout(inTime.failure(), {.timeout = kTimeout})), std::runtime_error);
}

TEST(WithTimeout, LateResultOrFailureIsIgnored) {
    GatedOperations late;
    // No onTimeout is given, so running out of time yields a default-constructed QString. The
    // failing operation is still suspended at its gate at this point.
    EXPECT_EQ(test::await(withTimeout(late.failure(), {.timeout = 20ms})), QString());
    EXPECT_EQ(test::await(withTimeout(late.answer(QStringLiteral("late")),
                                      {.timeout = 20ms, .onTimeout = [] { return QStringLiteral("none"); }})),
              QStringLiteral("none"));
    // The abandoned operations end only now, and quietly: the failure reaches no one.
    late.gate.complete();
    // Both operations use the local struct when they resume, so the test waits for the two of them
    // to finish before it is destroyed.
    ASSERT_TRUE(test::spinUntil([&] { return late.ended == 2; }));
}

TEST(WithTimeout, VoidOperations) {
    bool handled = false;
    Completer<void> neverAnswered;
    test::await(withTimeout(neverAnswered.future(), {.timeout = 20ms, .onTimeout = [&] { handled = true; }}));
    EXPECT_TRUE(handled);
    neverAnswered.safeCompleter();
}

// The core command sender's use: a pending reply slot that the clean-up settles with the empty value.
TEST(WithTimeout, CleanUpSettlesAPendingReplySlot) {
    Completer<QString> reply;
    // A marker that differs from the empty value, to tell a waiter that woke with an empty reply
    // from one that never woke.
    QString lateWaiterGot = QStringLiteral("unset");
    auto lateWaiter = [](Completer<QString> slot, QString& into) -> QCoro::Task<void> {
        into = co_await slot;
    };
    // A QCoro task starts running when it is called, so the waiter is already suspended on the
    // slot here. The lambda captures nothing and takes the slot as a parameter, which the
    // coroutine frame keeps.
    auto waiting = lateWaiter(reply, lateWaiterGot);

    // The wait ends at about 20 ms and the clean-up follows 10 ms later. Its captured copy of the
    // slot shares state with reply, so settling it also wakes lateWaiter.
    test::await(withTimeout(
        reply.future(),
        {.timeout = 20ms, .onCleanup = [reply]() mutable { reply.safeCompleter(); }, .cleanupMargin = 10ms}));
    ASSERT_TRUE(test::spinUntil([&] { return reply.isCompleted(); }));
    EXPECT_EQ(lateWaiterGot, QString());
    EXPECT_FALSE(reply.complete(QStringLiteral("late reply")))
        << "a reply after the clean-up finds the slot settled";
}

TEST(Completer, CompletesOnceAndWakesEveryWaiter) {
    Completer<int> slot;
    std::vector<int> got;
    auto waiter = [](Completer<int> c, std::vector<int>& into) -> QCoro::Task<void> {
        into.push_back(co_await c);
    };
    auto first = waiter(slot, got);
    auto second = waiter(slot, got);
    EXPECT_TRUE(got.empty());

    EXPECT_TRUE(slot.complete(7));
    EXPECT_FALSE(slot.complete(8));
    slot.safeCompleter();
    // Both waiters have resumed by now without a turn of the event loop, and they saw 7: the later
    // complete(8) and safeCompleter() changed nothing.
    EXPECT_EQ(got, (std::vector<int>{7, 7}));
    EXPECT_EQ(test::await(slot.future()), 7) << "waiting on a completed slot yields at once";
}

TEST(Completer, SafeCompleterGivesTheEmptyValue) {
    Completer<QString> slot;
    slot.safeCompleter();
    slot.safeCompleter();
    EXPECT_EQ(test::await(slot.future()), QString());
}

TEST(Completer, ASingleConsumerTakesTheValueWithoutACopy) {
    // Counts its copies; moves are free.
    struct Counted {
        explicit Counted(int* copies) : copies(copies) {}
        // The counter sits outside the object and is reached through a pointer, so copies made
        // anywhere inside the completer are counted in the test's own variable.
        Counted(const Counted& other) : copies(other.copies) { ++*copies; }
        Counted(Counted&&) noexcept = default;
        Counted& operator=(const Counted&) = delete;
        Counted& operator=(Counted&&) noexcept = default;
        int* copies;
    };
    int copies = 0;
    Completer<Counted> shared;
    // The temporary is moved into the slot and adds nothing to the count; the single copy comes
    // from handing the value to the waiter.
    shared.complete(Counted(&copies));
    test::await(shared.future());
    EXPECT_EQ(copies, 1) << "every waiter of a shared completer gets its own copy";

    copies = 0;
    Completer<Counted> taken;
    // Taken before the value exists, this future is the slot's one consumer, so the value can be
    // moved all the way through and the count stays 0.
    auto waiting = taken.takeFuture();
    taken.complete(Counted(&copies));
    test::await(std::move(waiting));
    EXPECT_EQ(copies, 0);
}

TEST(Completer, FailureReachesWaiters) {
    Completer<int> slot;
    slot.completeError(std::make_exception_ptr(std::runtime_error("gone")));
    // A failure settles the slot just as a value does, so the later value is refused and the
    // stored exception is still there for a waiter that comes afterwards.
    EXPECT_FALSE(slot.complete(1));
    EXPECT_THROW(test::await(slot.future()), std::runtime_error);
}

TEST(Retry, YieldsTheFirstUnwantedResult) {
    int tries = 0;
    const QList<int> answers{0, 5, 9};
    // The predicate picks the results to try again: 0 matches and causes a second try, 5 does not
    // and is returned, and 9 is never asked for.
    const int result = test::await(retry([&]() -> QCoro::Task<int> { co_return answers[tries++]; },
                                         [](int value) { return value == 0; }));
    EXPECT_EQ(result, 5);
    EXPECT_EQ(tries, 2);
}

TEST(Retry, FailsWithRetryErrorAfterThreeUnwantedResults) {
    int tries = 0;
    try {
        test::await(retry(
            [&]() -> QCoro::Task<QString> {
                ++tries;
                co_return QString();
            },
            [](const QString& value) { return value.isEmpty(); }));
        FAIL() << "expected a failure";
    } catch (const RetryError& error) {
        EXPECT_STREQ(error.what(), "retry error");
    }
    EXPECT_EQ(tries, 3);
}

TEST(Retry, TaskFailurePassesOnUnchanged) {
    int tries = 0;
    auto failing = [&]() -> QCoro::Task<int> {
        ++tries;
        throw std::logic_error("bind failed");
        // Never reached, but its presence makes the lambda a coroutine, so the exception is
        // carried by the task instead of leaving the call directly.
        co_return 0;
    };
    // The predicate would ask for another try on whatever value came back, yet an exception is not
    // a result: it ends the retrying after one try.
    EXPECT_THROW(test::await(retry(failing, [](int) { return true; })), std::logic_error);
    EXPECT_EQ(tries, 1);
}

} // namespace
} // namespace velyn
