#pragma once

#include <QElapsedTimer>
#include <QMetaObject>

#include <chrono>

namespace velyn {

class Clock;

// The time one turn of a thread's event loop gives to work that can go on in the next turn. Everything
// that works in slices (starting thousands of latency tests, handing on the core's lines, running the
// deadlines that fell due) draws on this one budget, so that a turn holding all of them holds the loop up
// for one budget in all, not for one budget each.
//
// A turn begins when the thread's event dispatcher wakes or is about to wait; the clock starts with the
// first draw of the turn, so the time spent waiting is never counted.
class TurnBudget {
public:
    static constexpr std::chrono::milliseconds kLength{6};

    // The budget of the calling thread.
    static TurnBudget& forThisThread();

    // Whether this turn has used up its budget (or the given share of it). Work that asks goes on for at
    // least one step per call, so that it makes progress in a thread whose turns are never marked.
    bool spent(double share = 1.0);

    // Counts what follows toward this turn's budget, as a draw does: work that cannot be cut short (a
    // hand-over of results) then leaves the rest of the turn less, and what comes after it in the same
    // turn stops sooner.
    void charge();

    // Sets part of this turn's budget aside for work that is to come later in the turn and cannot be cut
    // short (a hand-over of results queued for the turn's end): the work sliced by the budget stops that
    // much sooner, so that the turn with it fits the budget. `release` gives back what is no longer to
    // come; a new turn starts with nothing set aside.
    void setAside(std::chrono::nanoseconds expected);
    void release(std::chrono::nanoseconds expected);

    // Measures the turns on the given clock instead of the steady one (null: the steady one again), so
    // that a test can let a budget's time pass.
    void setClock(const Clock* clock);

    TurnBudget(const TurnBudget&) = delete;
    TurnBudget& operator=(const TurnBudget&) = delete;
    ~TurnBudget();

private:
    TurnBudget() = default;
    // Marks turns from the thread's dispatcher, once there is one.
    void watchTurns();
    void startTurnClock();
    void stopTurnClock();
    bool turnClockRunning() const;
    std::chrono::nanoseconds turnElapsed() const;

    QElapsedTimer m_steady; // invalid until the first draw of a turn, unless another clock is given
    const Clock* m_clock = nullptr;
    qint64 m_startMicros = -1; // on m_clock; negative until the first draw of a turn
    std::chrono::nanoseconds m_setAside{0};
    QMetaObject::Connection m_woken;
    QMetaObject::Connection m_blocking;
    QMetaObject::Connection m_gone;
    bool m_watching = false;
};

} // namespace velyn
