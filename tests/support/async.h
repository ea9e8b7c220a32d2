#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>

namespace velyn::test {

namespace detail {
// QCoro's waitFor never returns when the task fails; the failure is carried out of the loop instead.
template <typename T> struct Settled {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
};

template <typename T> QCoro::Task<Settled<T>> settle(QCoro::Task<T> task) {
    Settled<T> settled;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            settled.value = true;
        } else {
            settled.value = co_await std::move(task);
        }
    } catch (...) {
        settled.error = std::current_exception();
    }
    co_return settled;
}
} // namespace detail

// Runs a coroutine task to completion on the current thread's event loop and hands back its result, or
// rethrows its failure.
template <typename T> T await(QCoro::Task<T>&& task) {
    auto settled = QCoro::waitFor(detail::settle(std::move(task)));
    if (settled.error)
        std::rethrow_exception(settled.error);
    return std::move(*settled.value);
}

inline void await(QCoro::Task<void>&& task) {
    auto settled = QCoro::waitFor(detail::settle(std::move(task)));
    if (settled.error)
        std::rethrow_exception(settled.error);
}

// Spins the event loop for the given time, so that short injected timers can fire.
inline void spin(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// Spins the event loop until the predicate holds or the limit passes; returns whether it held.
template <typename Predicate>
bool spinUntil(Predicate&& predicate, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!predicate()) {
        if (elapsed.elapsed() > limit.count())
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace velyn::test
