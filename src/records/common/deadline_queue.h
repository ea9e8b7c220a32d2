#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <unordered_map>

namespace velyn {

// Many deadlines of one thread over a single timer of its event loop. Qt keeps a thread's timers in one
// list that it searches from the start whenever a timer stops, so tens of thousands of waits in flight (a
// latency test of 20,000 nodes waits for every answer) would make each stop cost as many steps. Here adding
// and cancelling cost a logarithmic step each. Deadlines that fall due together run in the order they were
// added.
class DeadlineQueue final : public QObject {
public:
    using Handle = quint64;

    // The queue of the calling thread, which must run an event loop to fire it. The application thread's
    // goes with the application object, any other's with its thread.
    static DeadlineQueue& forThisThread();

    // Runs `due` once `after` has passed (0 or less: on the next turn of the event loop).
    Handle add(std::chrono::milliseconds after, std::function<void()> due);
    // Whether the call was still waiting (and now never runs).
    bool cancel(Handle handle);

    std::size_t waiting() const { return m_byHandle.size(); }
    // Makes room for this many more deadlines.
    void reserve(std::size_t more) { m_byHandle.reserve(m_byHandle.size() + more); }

private:
    DeadlineQueue();
    struct Entry {
        Handle handle;
        std::function<void()> due;
    };
    using Schedule = std::multimap<qint64, Entry>;

    void fire();
    void arm();

    Schedule m_schedule; // by deadline in ns of m_clock
    std::unordered_map<Handle, Schedule::iterator> m_byHandle;
    Handle m_nextHandle = 1;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_armedFor = -1;
};

// A call on the thread's deadline queue that is cancelled when this goes, unless it has run.
class ScheduledCall {
public:
    ScheduledCall() = default;
    ScheduledCall(std::chrono::milliseconds after, std::function<void()> due);
    ~ScheduledCall() { cancel(); }
    ScheduledCall(const ScheduledCall&) = delete;
    ScheduledCall& operator=(const ScheduledCall&) = delete;

    void cancel();

private:
    QPointer<DeadlineQueue> m_queue; // gone with the application object, and the call with it
    DeadlineQueue::Handle m_handle = 0;
};

} // namespace velyn
