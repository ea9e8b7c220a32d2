#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>

namespace velyn {

namespace detail {

// Shared by the awaiter and both connections. A signal emitted just before the time limit runs out can
// still have its queued call waiting in the event loop after the limit resumed the coroutine; that late
// call must find a finished wait, not an awaiter that no longer exists.
struct SignalWaitState {
    std::coroutine_handle<> waiting;
    QMetaObject::Connection signalConnection;
    QMetaObject::Connection senderGone;
    std::unique_ptr<QTimer> timer;
    bool finished = false;
    bool fired = false;

    static void finish(const std::shared_ptr<SignalWaitState>& state, bool fired) {
        if (state->finished)
            return;
        state->finished = true;
        state->fired = fired;
        QObject::disconnect(state->signalConnection);
        QObject::disconnect(state->senderGone);
        if (state->timer) {
            state->timer->stop();
            // Possibly inside the timer's own signal: it goes when the event loop next comes round.
            state->timer.release()->deleteLater();
        }
        state->waiting.resume();
    }
};

template <typename Sender, typename Signal>
class SignalWaiter {
public:
    SignalWaiter(Sender* sender, Signal signal, std::chrono::milliseconds limit)
        : m_sender(sender), m_signal(signal), m_limit(limit) {}
    // Moved only before the wait begins (the compiler may move the awaiter into the coroutine frame).
    SignalWaiter(SignalWaiter&&) noexcept = default;
    SignalWaiter& operator=(SignalWaiter&&) = delete;

    // A wait whose coroutine goes away unresumed must never resume it later.
    ~SignalWaiter() {
        if (!m_state)
            return;
        m_state->finished = true;
        QObject::disconnect(m_state->signalConnection);
        QObject::disconnect(m_state->senderGone);
        if (m_state->timer)
            m_state->timer.release()->deleteLater();
    }

    bool await_ready() const noexcept { return m_sender.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting) {
        m_state->waiting = waiting;
        // Queued, so that the coroutine never runs inside the sender's emission.
        m_state->signalConnection = QObject::connect(
            m_sender.data(), m_signal, m_sender.data(),
            [state = m_state](auto&&...) { SignalWaitState::finish(state, true); }, Qt::QueuedConnection);
        // A sender that goes ends the wait at once, as not fired: its emission can no longer come, and a wait
        // left hanging would keep its coroutine suspended for good. The waiting coroutine resumes inside the
        // sender's destruction, so its owner's lifetime must already have ended there (see lifetime.h).
        m_state->senderGone = QObject::connect(m_sender.data(), &QObject::destroyed,
                                               [state = m_state] { SignalWaitState::finish(state, false); });
        if (m_limit.count() >= 0) {
            m_state->timer = std::make_unique<QTimer>();
            m_state->timer->setSingleShot(true);
            QObject::connect(m_state->timer.get(), &QTimer::timeout, m_state->timer.get(),
                             [weak = std::weak_ptr<SignalWaitState>(m_state)] {
                                 if (const auto state = weak.lock())
                                     SignalWaitState::finish(state, false);
                             });
            m_state->timer->start(m_limit);
        }
    }

    // True when the signal came, false when the limit ran out or the sender was already gone.
    bool await_resume() const noexcept { return m_state->fired; }

private:
    QPointer<Sender> m_sender;
    Signal m_signal;
    std::chrono::milliseconds m_limit;
    std::shared_ptr<SignalWaitState> m_state = std::make_shared<SignalWaitState>();
};

} // namespace detail

// Waits for one emission of `signal`, at most `limit` (a negative limit waits for good). Unlike a bare
// signal await with a time limit, an emission racing the limit can never touch a finished wait.
template <typename Sender, typename Signal>
detail::SignalWaiter<Sender, Signal> waitForSignal(Sender* sender, Signal signal,
                                                   std::chrono::milliseconds limit = std::chrono::milliseconds(-1)) {
    return detail::SignalWaiter<Sender, Signal>(sender, signal, limit);
}

} // namespace velyn
