#include "common/signal_wait.h"

#include "support/async.h"

#include <QThread>
#include <gtest/gtest.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;

// Any signal will do: the name change is one a test can raise at will.
using Sender = QObject;

void ping(Sender& sender) {
    static int count = 0;
    sender.setObjectName(QString::number(++count));
}

QCoro::Task<bool> waitForPing(Sender* sender, std::chrono::milliseconds limit) {
    const bool fired = co_await waitForSignal(sender, &QObject::objectNameChanged, limit);
    co_return fired;
}

TEST(WaitForSignal, TellsWhetherTheSignalOrTheLimitCameFirst) {
    Sender sender;
    QTimer::singleShot(5ms, &sender, [&] { ping(sender); });
    EXPECT_TRUE(test::await(waitForPing(&sender, 5s)));
    EXPECT_FALSE(test::await(waitForPing(&sender, 5ms)));

    // Without a limit the wait lasts until the signal.
    QTimer::singleShot(30ms, &sender, [&] { ping(sender); });
    EXPECT_TRUE(test::await(waitForPing(&sender, -1ms)));
}

TEST(WaitForSignal, AnEmissionRacingTheLimitNeverReachesTheFinishedWait) {
    // The emission's timer is due in the same turn as the limit's and fires first, so the queued call of the
    // emission is still waiting when the limit has already ended the wait.
    for (int round = 0; round < 50; ++round) {
        Sender sender;
        QTimer::singleShot(0, &sender, [] { QThread::msleep(3); });
        QTimer::singleShot(1ms, Qt::PreciseTimer, &sender, [&] { ping(sender); });
        EXPECT_FALSE(test::await(waitForPing(&sender, 1ms)));
        test::spin(2ms);
    }
}

} // namespace
} // namespace velyn
