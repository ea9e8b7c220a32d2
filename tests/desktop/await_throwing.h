#pragma once

#include "support/async.h"

#include <exception>
#include <optional>
#include <type_traits>

namespace velyn::test {

// Like await(), for tasks that may fail: QCoro's waitFor never returns when the task throws, so the
// failure is caught inside a wrapping task and rethrown here.
template <typename T> T awaitThrowing(QCoro::Task<T>&& task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto guarded = [](QCoro::Task<void> inner, std::exception_ptr& failure) -> QCoro::Task<void> {
            try {
                co_await std::move(inner);
            } catch (...) {
                failure = std::current_exception();
            }
        };
        await(guarded(std::move(task), error));
        if (error) std::rethrow_exception(error);
    } else {
        auto guarded = [](QCoro::Task<T> inner, std::exception_ptr& failure) -> QCoro::Task<std::optional<T>> {
            try {
                co_return co_await std::move(inner);
            } catch (...) {
                failure = std::current_exception();
                co_return std::nullopt;
            }
        };
        std::optional<T> result = await(guarded(std::move(task), error));
        if (error) std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace velyn::test
