#pragma once

#include "common/clock.h"

#include <QTimer>

#include <chrono>

namespace velyn::test {

// The program's clock for as long as this lives, moving `step` at every `tick` of real time: a sender that
// trickles one byte per tick is, through this clock, one that sends a byte per `step`. It starts an hour
// behind the real time, so that identifiers made meanwhile never run ahead of those made after it.
class RunningClock {
public:
    explicit RunningClock(std::chrono::milliseconds step,
                          std::chrono::milliseconds tick = std::chrono::milliseconds(10))
        : m_clock(Clock::instance().nowMicros() - qint64(3600) * 1'000'000)
        , m_scope(m_clock) {
        QObject::connect(&m_ticker, &QTimer::timeout, [this, step] { m_clock.advanceMillis(step.count()); });
        m_ticker.start(tick);
    }

    qint64 nowMillis() const { return m_clock.nowMillis(); }

private:
    ManualClock m_clock;
    ScopedClock m_scope;
    QTimer m_ticker;
};

} // namespace velyn::test
