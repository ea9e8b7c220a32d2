#include "common/latest_wins_queue.h"

#include "common/print.h"

namespace velyn {

LatestWinsQueue::~LatestWinsQueue() {
    m_lifetime.end();
    if (m_waiting)
        m_waiting->done.complete(false);
}

QCoro::Task<bool> LatestWinsQueue::run(Job job) {
    if (m_waiting)
        m_waiting->job = std::move(job);
    else
        m_waiting = Waiting{std::move(job), Completer<bool>()};
    const Completer<bool> result = m_waiting->done;
    if (!m_running)
        drain();
    co_return co_await result;
}

QCoro::Task<void> LatestWinsQueue::drain() {
    const LifetimeWatch alive = m_lifetime.watch();
    m_running = true;
    while (m_waiting) {
        Waiting next = std::move(*m_waiting);
        m_waiting.reset();
        bool result = false;
        try {
            result = co_await next.job();
        } catch (const OwnerGone&) {
            // The job's owner went; so, as a rule, did this queue.
        } catch (...) {
            reportUnhandledError(QStringLiteral("queued job"), std::current_exception());
        }
        // Its waiters resume here and now; one may have ended this queue's owner meanwhile.
        next.done.complete(result);
        if (!alive.alive())
            co_return;
    }
    m_running = false;
}

} // namespace velyn
