#pragma once

#include "common/json.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

namespace velyn::test {

// Runs a coroutine task to completion on the current thread's event loop and hands back its result; a
// failure of the task is rethrown here (the library's own waiting helper would drop it and never return).
template <typename T> T await(QCoro::Task<T>&& task) {
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> result;
    auto guarded = [](QCoro::Task<T> inner, std::exception_ptr& error, auto& out) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                out.emplace();
            } else {
                out.emplace(co_await std::move(inner));
            }
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), failure, result));
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// The common results are instantiated once, in async.cpp: a coroutine is costly to compile.
extern template void await<void>(QCoro::Task<void>&&);
extern template bool await<bool>(QCoro::Task<bool>&&);
extern template int await<int>(QCoro::Task<int>&&);
extern template QString await<QString>(QCoro::Task<QString>&&);
extern template std::optional<QString> await<std::optional<QString>>(QCoro::Task<std::optional<QString>>&&);
extern template Json await<Json>(QCoro::Task<Json>&&);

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
