/*
 * Holds the bounded wait of the test helpers and the single instantiation of `await` for common
 * result types.
 */
#include "support/async.h"

#include <memory>

namespace velyn::test {

bool finishes(QCoro::Task<void>&& task, std::chrono::milliseconds guard) {
    // Shared with the task: one given up on outlives this call.
    struct Outcome {
        bool ended = false;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    // Takes both as parameters, not captures: parameters are kept in the coroutine's frame, while
    // captures would die with the lambda.
    auto run = [](QCoro::Task<void> inner, std::shared_ptr<Outcome> out) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            out->failure = std::current_exception();
        }
        out->ended = true;
    };
    QCoro::Task<void> running = run(std::move(task), outcome);
    if (!spinUntil([&] { return outcome->ended; }, guard))
        return false;
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    return true;
}

// Each matches an `extern template` in the header; a type declared there but not instantiated here
// may fail to link.
template void await<void>(QCoro::Task<void>&&);
template bool await<bool>(QCoro::Task<bool>&&);
template int await<int>(QCoro::Task<int>&&);
template QString await<QString>(QCoro::Task<QString>&&);
template std::optional<QString> await<std::optional<QString>>(QCoro::Task<std::optional<QString>>&&);
template Json await<Json>(QCoro::Task<Json>&&);

} // namespace velyn::test
