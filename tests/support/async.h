#pragma once

#include "common/json.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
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

// Runs a task as `await` does, but stops waiting after `guard`: a guard against a hang, set far beyond any
// time-out the test relies on, never a bound on how long the task may take. A test states "it did not wait
// for its time-out" by setting that time-out to an hour and seeing the task end. True when the task ended;
// its failure is rethrown here. A task given up on runs on by itself.
bool finishes(QCoro::Task<void>&& task, std::chrono::milliseconds guard = std::chrono::minutes(1));

// The same for a task with a result: the result when the task ended, none when it was given up on.
template <typename T>
std::optional<T> finishedWith(QCoro::Task<T>&& task, std::chrono::milliseconds guard = std::chrono::minutes(1)) {
    auto result = std::make_shared<std::optional<T>>();
    auto keep = [](QCoro::Task<T> inner, std::shared_ptr<std::optional<T>> into) -> QCoro::Task<void> {
        into->emplace(co_await std::move(inner));
    };
    if (!finishes(keep(std::move(task), result), guard))
        return std::nullopt;
    return std::move(*result);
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
