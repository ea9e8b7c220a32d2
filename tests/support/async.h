#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>

namespace velyn::test {

namespace detail {
template <typename T>
QCoro::Task<void> captureOutcome(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error) {
    try {
        T result = co_await std::move(task);
        value.emplace(std::move(result));
    } catch (...) {
        error = std::current_exception();
    }
}

inline QCoro::Task<void> captureOutcome(QCoro::Task<void> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}
} // namespace detail

// Runs a coroutine task to completion on the current thread's event loop and hands back its result, or
// rethrows its failure. (QCoro::waitFor alone never returns when a task fails after it has suspended.)
template <typename T> T await(QCoro::Task<T>&& task) {
    std::optional<T> value;
    std::exception_ptr error;
    QCoro::waitFor(detail::captureOutcome(std::move(task), value, error));
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<void>&& task) {
    std::exception_ptr error;
    QCoro::waitFor(detail::captureOutcome(std::move(task), error));
    if (error) std::rethrow_exception(error);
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
        if (elapsed.elapsed() > limit.count()) return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace velyn::test
