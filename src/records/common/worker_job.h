#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace velyn {

namespace detail {

template <typename Result> struct WorkerOutcome {
    std::optional<std::conditional_t<std::is_void_v<Result>, std::monostate, Result>> value;
    std::exception_ptr error;
};

template <typename Result>
QCoro::Task<Result> awaitWorkerOutcome(QFuture<void> done, std::shared_ptr<WorkerOutcome<Result>> outcome) {
    co_await done;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*outcome->value);
}

} // namespace detail

// Starts `job` once on a pool thread; the returned task resumes the awaiting coroutine with the job's result
// on the caller's thread. The job owns everything it touches (captured by value), so nothing is shared with
// the caller while it runs. Its exception reaches the awaiting side unchanged rather than wrapped by the
// future. The job is started here, not in a coroutine frame, so that its captures are moved exactly once.
template <typename Job> auto runWorkerJob(Job job) -> QCoro::Task<std::invoke_result_t<Job&>> {
    using Result = std::invoke_result_t<Job&>;
    // The result travels back through this slot, so a large value is moved, never copied by the future.
    auto outcome = std::make_shared<detail::WorkerOutcome<Result>>();
    QFuture<void> done = QtConcurrent::run([outcome, job = std::move(job)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                job();
                outcome->value.emplace();
            } else {
                outcome->value.emplace(job());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    return detail::awaitWorkerOutcome<Result>(std::move(done), std::move(outcome));
}

// Lets go of `value` on a pool thread, for the last owner of something large (twenty thousand records, a
// text of megabytes) whose freeing would cost the caller's thread milliseconds. The job owns the value;
// what it still shares with the caller (implicitly shared texts and lists) is counted atomically.
template <typename T> void releaseOnWorker(T value) {
    QThreadPool::globalInstance()->start([value = std::move(value)]() mutable { T gone = std::move(value); });
}

} // namespace velyn
