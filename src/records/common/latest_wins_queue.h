#pragma once

#include "common/completer.h"
#include "common/lifetime.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velyn {

// Runs jobs one after another. A job that is still waiting when a newer one arrives is dropped: only the
// newest request matters, and everybody who waited for a dropped job gets the result of the job that ran
// in its place. So overlapping requests always end in the state of the last one. Waiters are answered as
// soon as their job has ended, without a turn of the event loop: at the program's end there is none.
class LatestWinsQueue {
public:
    using Job = std::function<QCoro::Task<bool>()>;

    LatestWinsQueue() = default;
    // A job still waiting is answered false; the running one ends with its owner's checks.
    ~LatestWinsQueue();
    LatestWinsQueue(const LatestWinsQueue&) = delete;
    LatestWinsQueue& operator=(const LatestWinsQueue&) = delete;

    QCoro::Task<bool> run(Job job);
    bool isBusy() const { return m_running || m_waiting.has_value(); }

private:
    struct Waiting {
        Job job;
        Completer<bool> done;
    };

    QCoro::Task<void> drain();

    std::optional<Waiting> m_waiting;
    bool m_running = false;
    OwnerLifetime m_lifetime;
};

} // namespace velyn
