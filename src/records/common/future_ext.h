#pragma once

#include "common/completer.h"
#include "common/deadline_queue.h"
#include "common/print.h"

#include <QCoroTask>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace velyn {

inline constexpr std::chrono::milliseconds kDefaultTimeout{180'000};
inline constexpr std::chrono::milliseconds kTimeoutCleanupMargin{300};

template <typename T> struct TimeoutOptions {
    std::chrono::milliseconds timeout = kDefaultTimeout;
    // What the caller gets when the time-out passes first; without one, the empty value (a default T).
    std::function<T()> onTimeout;
    // Runs `cleanupMargin` after the time-out, always: whether the operation finished in time, late or
    // never. This is where a pending reply slot is settled and forgotten.
    std::function<void()> onCleanup;
    std::chrono::milliseconds cleanupMargin = kTimeoutCleanupMargin;
};

namespace detail {

// Runs the operation to its end on its own, whoever still waits for it, and settles the slot with its
// result or failure (ignored when the time-out settled it first).
template <typename T> QCoro::Task<void> settleFrom(QCoro::Task<T> operation, Completer<T> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(operation);
            outcome.complete();
        } else {
            outcome.complete(co_await std::move(operation));
        }
    } catch (...) {
        outcome.completeError(std::current_exception());
    }
}

template <typename T>
void settleWithTimeoutValue(Completer<T>& outcome, const std::function<T()>& onTimeout) {
    try {
        if constexpr (std::is_void_v<T>) {
            if (onTimeout)
                onTimeout();
            outcome.complete();
        } else {
            outcome.complete(onTimeout ? onTimeout() : T{});
        }
    } catch (...) {
        outcome.completeError(std::current_exception());
    }
}

} // namespace detail

// Yields the operation's result when it comes within the time-out, else the time-out handler's value when
// the time-out passes. The operation is not cancelled; its late result or failure is dropped. Completes
// at the latest `timeout` after the call; the clean-up handler runs at time-out plus the margin in every
// case.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> operation, TimeoutOptions<std::type_identity_t<T>> options = {}) {
    // Both waits go on the thread's deadline queue rather than on timers of their own: thousands of calls
    // may wait at once (one per node of a latency test).
    if (options.onCleanup) {
        DeadlineQueue::forThisThread().add(options.timeout + options.cleanupMargin,
                                           [cleanup = std::move(options.onCleanup)] {
                                               try {
                                                   cleanup();
                                               } catch (...) {
                                                   reportUnhandledError(QStringLiteral("withTimeout clean-up"),
                                                                        std::current_exception());
                                               }
                                           });
    }

    Completer<T> outcome;
    auto running = detail::settleFrom(std::move(operation), outcome);

    // Lives in this frame, so it is cancelled as soon as the outcome is known and holds nothing for the
    // rest of a long time-out.
    std::optional<ScheduledCall> timeoutCall;
    if (!outcome.isCompleted())
        timeoutCall.emplace(options.timeout, [&outcome, &options] {
            detail::settleWithTimeoutValue(outcome, options.onTimeout);
        });

    if constexpr (std::is_void_v<T>) {
        co_await outcome;
    } else {
        co_return co_await outcome;
    }
}

// The failure of `retry` after three unwanted results.
class RetryError : public std::runtime_error {
public:
    RetryError()
        : std::runtime_error("retry error") {}
};

inline constexpr int kRetryTries = 3;

// Runs `task` up to three times in a row, without pause, while `retryIf` holds for its result, and yields
// the first result for which it does not. The task's own failures end the retry and pass on unchanged.
template <typename TaskFn, typename RetryTest>
auto retry(TaskFn task, RetryTest retryIf) -> std::invoke_result_t<TaskFn&> {
    for (int attempt = 0; attempt < kRetryTries; ++attempt) {
        auto result = co_await task();
        if (!retryIf(result))
            co_return result;
    }
    throw RetryError();
}

} // namespace velyn
