#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace velyn {

// A one-shot result slot that any number of coroutines can co_await: the pending reply of a core command,
// the core's connection, the end of that connection. It completes once, with a value or a failure; later
// completions are ignored, so racing completers (a reply against its time-out's clean-up) need no checks.
//
// Copies share one slot, so the object can sit in a map while its owner keeps another copy. Waiters are
// resumed in the order they started waiting, synchronously inside the completing call, on the thread
// that completes (the main thread everywhere in this program).
template <typename T> class Completer {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

public:
    Completer()
        : m_slot(std::make_shared<Slot>()) {}

    bool isCompleted() const { return m_slot->outcome.index() != 0; }

    // Completes with `value` unless completed already; returns whether this call completed it.
    template <typename... V> bool complete(V&&... value) {
        if (isCompleted())
            return false;
        m_slot->outcome.template emplace<1>(std::forward<V>(value)...);
        resumeWaiters();
        return true;
    }

    bool completeError(std::exception_ptr error) {
        if (isCompleted())
            return false;
        m_slot->outcome.template emplace<2>(std::move(error));
        resumeWaiters();
        return true;
    }

    // Completes with the empty value (a default-made T) unless completed already; safe to call any number
    // of times.
    void safeCompleter() { complete(); }

    // co_await yields the value (or rethrows the failure); waiting on a completed slot does not suspend.
    auto operator co_await() const noexcept { return Awaiter{m_slot}; }

    // co_await on this yields the value moved out, for a completer with a single consumer (see takeFuture),
    // without a task of its own.
    auto take() const noexcept { return Awaiter{m_slot, true}; }

    // The same wait as a task, for helpers that take one (such as withTimeout).
    QCoro::Task<T> future() const { return waitOn(*this); }
    // The same for a completer with a single consumer: the value is moved out rather than copied (a whole
    // profile decoded from the core is megabytes of tree). Later waiters would find a moved-from value.
    QCoro::Task<T> takeFuture() const { return takeFrom(*this); }

private:
    // Takes its own copy, so the task stays valid when the completer it came from is gone.
    static QCoro::Task<T> waitOn(Completer completer) {
        if constexpr (std::is_void_v<T>) {
            co_await completer;
        } else {
            co_return co_await completer;
        }
    }

    static QCoro::Task<T> takeFrom(Completer completer) {
        if constexpr (std::is_void_v<T>) {
            co_await completer;
        } else {
            Awaiter taking{completer.m_slot, true};
            co_return co_await taking;
        }
    }

    struct Slot {
        std::variant<std::monostate, Stored, std::exception_ptr> outcome;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Awaiter {
        std::shared_ptr<Slot> slot;
        bool takeValue = false;

        bool await_ready() const noexcept { return slot->outcome.index() != 0; }
        void await_suspend(std::coroutine_handle<> waiter) { slot->waiters.push_back(waiter); }
        T await_resume() const {
            if (const auto* error = std::get_if<2>(&slot->outcome))
                std::rethrow_exception(*error);
            if constexpr (!std::is_void_v<T>) {
                if (takeValue)
                    return std::move(std::get<1>(slot->outcome));
                return std::get<1>(slot->outcome);
            }
        }
    };

    void resumeWaiters() {
        // A resumed waiter may wait on this slot again or drop its last copy; keep both safe.
        const std::shared_ptr<Slot> keepAlive = m_slot;
        const auto waiters = std::exchange(keepAlive->waiters, {});
        for (const auto waiter : waiters)
            waiter.resume();
    }

    std::shared_ptr<Slot> m_slot;
};

} // namespace velyn
