#pragma once

#include "common/print.h"

#include <QString>

#include <QCoroTask>

namespace velyn {

namespace detail {
template <typename T> QCoro::Task<void> guardDetached(QCoro::Task<T> task, QString context) {
    try {
        co_await std::move(task);
    } catch (...) {
        reportUnhandledError(context, std::current_exception());
    }
}
} // namespace detail

// Starts an operation that nobody waits for; its result is dropped and its failure goes to the
// unhandled-error sink under the given context instead of being lost.
template <typename T> void runDetached(QCoro::Task<T> operation, QString context) {
    detail::guardDetached(std::move(operation), std::move(context));
}

} // namespace velyn
