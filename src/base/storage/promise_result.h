#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoroFuture>
#include <QCoroTask>

#include <exception>
#include <type_traits>

namespace velyn {

// Runs `work` and hands its value, or the exception that it threw, to `promise`. The exception keeps its
// own type, so that a caller on another thread catches exactly what the work threw.
template <typename R, typename Work> void fulfil(QPromise<R>& promise, Work& work) {
    try {
        if constexpr (std::is_void_v<R>) {
            work();
        } else {
            promise.addResult(work());
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

// Awaits a future that `fulfil` completes and gives its value, rethrowing the work's own exception.
template <typename R> QCoro::Task<R> awaitFuture(QFuture<R> future) {
    if constexpr (std::is_void_v<R>) {
        co_await future;
    } else {
        co_return co_await future;
    }
}

} // namespace velyn
