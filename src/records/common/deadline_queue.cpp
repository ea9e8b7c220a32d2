#include "common/deadline_queue.h"

#include "common/turn_budget.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <utility>
#include <vector>

namespace velyn {

DeadlineQueue::DeadlineQueue() {
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DeadlineQueue::fire);
}

DeadlineQueue& DeadlineQueue::forThisThread() {
    thread_local QPointer<DeadlineQueue> queue;
    if (!queue) {
        queue = new DeadlineQueue;
        QObject* const application = QCoreApplication::instance();
        if (application && application->thread() == QThread::currentThread()) {
            queue->setParent(application);
        } else {
            DeadlineQueue* const own = queue;
            QObject::connect(QThread::currentThread(), &QThread::finished, own, [own] { delete own; },
                             Qt::DirectConnection);
        }
    }
    return *queue;
}

DeadlineQueue::Handle DeadlineQueue::add(std::chrono::milliseconds after, std::function<void()> due) {
    const Handle handle = m_nextHandle++;
    if (!due)
        due = [] {}; // an empty call marks a cancelled place in the schedule

    // In nanoseconds: a deadline must never come early, as a precise Qt timer never fires early.
    const qint64 deadline = m_clock.nsecsElapsed() + std::max<qint64>(0, after.count()) * 1'000'000;
    // Most deadlines come in their own order (many waits of one length started one after another): placed
    // from the end, those cost a constant step; a hint only ever speeds the insertion up.
    const auto entry = m_schedule.emplace_hint(m_schedule.end(), deadline, Entry{handle, std::move(due)});
    m_byHandle.emplace(handle, entry);
    arm();
    return handle;
}

bool DeadlineQueue::cancel(Handle handle) {
    const auto found = m_byHandle.find(handle);
    if (found == m_byHandle.end())
        return false;
    // The call goes now, with whatever it holds; its place in the schedule is only a deadline and is
    // dropped when that comes (or with the rest below): a cancel then costs no rebalancing of the tree,
    // as thousands of answered waits in a row would. The timer is left armed for a deadline that may
    // have gone: firing early finds nothing due and re-arms.
    // What it holds is let go last, once the queue is consistent: its destructors may use the queue.
    std::function<void()> dropped = std::exchange(found->second->second.due, nullptr);
    m_byHandle.erase(found);
    if (m_byHandle.empty()) {
        m_schedule.clear();
        m_timer.stop();
        m_armedFor = -1;
    }
    return true;
}

void DeadlineQueue::arm() {
    if (m_schedule.empty())
        return;
    const qint64 earliest = m_schedule.begin()->first;
    if (m_timer.isActive() && m_armedFor <= earliest)
        return;
    m_armedFor = earliest;
    const qint64 remaining = std::max<qint64>(0, earliest - m_clock.nsecsElapsed());
    m_timer.start(std::chrono::milliseconds((remaining + 999'999) / 1'000'000));
}

void DeadlineQueue::fire() {
    m_armedFor = -1;
    const qint64 now = m_clock.nsecsElapsed();
    // Only what was added before this turn: a call that adds another due at once does not keep it going.
    const Handle addedBefore = m_nextHandle;
    // Thousands may fall due together (the waits of a latency test's silent nodes): past the turn's
    // budget, the rest run on the next turn, so that the window is not held up. One runs whatever the
    // budget, so that the queue always moves.
    TurnBudget& budget = TurnBudget::forThisThread();
    bool ranOne = false;
    auto next = m_schedule.begin();
    while (next != m_schedule.end() && next->first <= now && !(ranOne && budget.spent())) {
        if (!next->second.due) {
            next = m_schedule.erase(next); // cancelled
            continue;
        }
        if (next->second.handle >= addedBefore) {
            ++next;
            continue;
        }
        // Taken out before it runs: it may add or cancel others, this one included.
        std::function<void()> due = std::move(next->second.due);
        m_byHandle.erase(next->second.handle);
        m_schedule.erase(next);
        ranOne = true;
        due();
        next = m_schedule.begin();
    }
    arm();
}

ScheduledCall::ScheduledCall(std::chrono::milliseconds after, std::function<void()> due)
    : m_queue(&DeadlineQueue::forThisThread())
    , m_handle(m_queue->add(after, std::move(due))) {}

void ScheduledCall::cancel() {
    if (m_queue)
        m_queue->cancel(std::exchange(m_handle, 0));
    m_queue = nullptr;
}

} // namespace velyn
