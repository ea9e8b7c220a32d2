#pragma once

#include "support/async.h"

#include <exception>
#include <optional>

namespace velyn::test {

// test::await never returns when the awaited task throws (the waiting helper loses the exception and the
// loop keeps running); this one rethrows the task's exception to the test.
template <typename T> T awaitResult(QCoro::Task<T>&& task) {
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto settle = [](QCoro::Task<T> task) -> QCoro::Task<Outcome> {
        Outcome outcome;
        try {
            outcome.value.emplace(co_await task);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        co_return outcome;
    };
    Outcome outcome = await(settle(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

} // namespace velyn::test
