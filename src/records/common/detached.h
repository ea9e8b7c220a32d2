#pragma once

#include "common/lifetime.h"
#include "common/print.h"

#include <QString>

#include <QCoroTask>

namespace velyn {

namespace detail {
template <typename T> QCoro::Task<void> guardDetached(QCoro::Task<T> task, QString context) {
    try {
        co_await std::move(task);
    } catch (const OwnerGone&) {
        // Its owner went while it waited: nobody is left to tell.
    } catch (...) {
        reportUnhandledError(context, std::current_exception());
    }
}
} // namespace detail

// Starts an operation that nobody waits for; its result is dropped and its failure goes to the
// unhandled-error sink under the given context instead of being lost. An operation whose owner went while
// it waited ends quietly.
template <typename T> void runDetached(QCoro::Task<T> operation, QString context) {
    detail::guardDetached(std::move(operation), std::move(context));
}

} // namespace velyn
