/*
 * Measures how long the current event loop turn has been working, with one budget object per
 * thread. The first spent or charge of a turn starts the clock; the dispatcher's awake and
 * aboutToBlock signals stop it and clear the reserve, which opens a new turn. While the thread has
 * no dispatcher, later calls try the hook-up again.
 */
#include "common/turn_budget.h"

#include "common/clock.h"

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QThread>

#include <algorithm>

namespace velyn {

TurnBudget& TurnBudget::forThisThread() {
    thread_local TurnBudget budget;
    return budget;
}

TurnBudget::~TurnBudget() {
    // The handlers capture this and have no receiver object, so Qt would go on calling them after
    // the budget is gone.
    QObject::disconnect(m_woken);
    QObject::disconnect(m_blocking);
    QObject::disconnect(m_gone);
}

void TurnBudget::watchTurns() {
    QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher)
        return;
    m_watching = true;
    const auto newTurn = [this] {
        stopTurnClock();
        m_setAside = std::chrono::nanoseconds(0);
    };
    m_woken = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, newTurn);
    m_blocking = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, newTurn);
    // A dispatcher that goes (with its application object) may be followed by another.
    m_gone = QObject::connect(dispatcher, &QObject::destroyed, [this] {
        m_watching = false;
        stopTurnClock();
        m_setAside = std::chrono::nanoseconds(0);
    });
}

bool TurnBudget::spent(double share) {
    if (!m_watching)
        watchTurns();
    // The first to ask in a turn gets false whatever has been set aside, so at least one step is
    // done.
    if (!turnClockRunning()) {
        startTurnClock();
        return false;
    }
    // Compared in nanoseconds: 6 ms is 6000000. With 2 ms set aside, the full share is spent after
    // 4 ms and a share of 0.5 after 1 ms.
    return static_cast<double>(turnElapsed().count() + m_setAside.count()) >=
           share * 1e6 * static_cast<double>(kLength.count());
}

void TurnBudget::setAside(std::chrono::nanoseconds expected) {
    if (!m_watching)
        watchTurns();
    m_setAside += expected;
}

void TurnBudget::release(std::chrono::nanoseconds expected) {
    // What was set aside in an earlier turn has gone with it.
    m_setAside = std::max(std::chrono::nanoseconds(0), m_setAside - expected);
}

void TurnBudget::charge() {
    if (!m_watching)
        watchTurns();
    if (!turnClockRunning())
        startTurnClock();
}

void TurnBudget::setClock(const Clock* clock) {
    // A start time taken on one clock means nothing on another, so the measurement ends before the
    // swap.
    stopTurnClock();
    m_clock = clock;
}

void TurnBudget::startTurnClock() {
    if (m_clock)
        m_startMicros = m_clock->nowMicros();
    else
        m_steady.start();
}

void TurnBudget::stopTurnClock() {
    m_steady.invalidate();
    m_startMicros = -1;
}

bool TurnBudget::turnClockRunning() const { return m_clock ? m_startMicros >= 0 : m_steady.isValid(); }

std::chrono::nanoseconds TurnBudget::turnElapsed() const {
    if (m_clock)
        return std::chrono::microseconds(m_clock->nowMicros() - m_startMicros);
    return std::chrono::nanoseconds(m_steady.nsecsElapsed());
}

} // namespace velyn
