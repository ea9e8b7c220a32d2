#pragma once

#include "common/message_types.h"

#include <QCoroTask>

#include <any>
#include <optional>

namespace velyn {

// The program's in-app dialogs as the toolkit's elements open them: over the root view, through the
// message host it installs. The toolkit only declares them; the program's wiring (program_toolkit.cpp)
// defines them, so no element depends on the state that keeps the host.

// A modal dialog: the value it closes with, none when dismissed. Fails without a root view.
QCoro::Task<std::optional<std::any>> showProgramDialog(DialogBuilder build);

// The standard confirmation dialog: true on confirm, false on cancel, none when dismissed.
QCoro::Task<std::optional<bool>> showProgramMessage(QString message, MessageOptions options = {});

// A modal dialog's value as T: none when dismissed or closed with a value of another type.
template <typename T> QCoro::Task<std::optional<T>> showProgramDialogAs(DialogBuilder build) {
    const std::optional<std::any> result = co_await showProgramDialog(std::move(build));
    if (!result || !result->has_value())
        co_return std::nullopt;
    if (const T* value = std::any_cast<T>(&*result))
        co_return *value;
    co_return std::nullopt;
}

} // namespace velyn
