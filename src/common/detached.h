#pragma once

#include "common/print.h"

#include <QCoroTask>

#include <exception>

namespace velyn {

// Runs a task to its end without anyone waiting for it; a failure is logged under `context` instead of
// being lost.
inline void startDetached(QCoro::Task<void> task, QString context) {
    [](QCoro::Task<void> running, QString where) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (...) {
            reportUnhandledError(where, std::current_exception());
        }
    }(std::move(task), std::move(context));
}

} // namespace velyn
