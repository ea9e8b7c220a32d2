#pragma once

#include "common/print.h"

#include <QString>

#include <QCoroTask>

namespace velyn {

// Starts an operation that nobody waits for; its failure goes to the unhandled-error sink under the
// given context instead of being lost.
inline void runDetached(QCoro::Task<void> operation, QString context) {
    [](QCoro::Task<void> task, QString what) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            reportUnhandledError(what, std::current_exception());
        }
    }(std::move(operation), std::move(context));
}

} // namespace velyn
