#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace velyn::test {

// Runs a coroutine task to completion on the current thread's event loop and hands back its result.
template <typename T> T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

inline void await(QCoro::Task<void>&& task) {
    QCoro::waitFor(std::move(task));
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
