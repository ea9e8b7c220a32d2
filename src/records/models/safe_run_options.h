#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace velyn {

// How the controller's guarded runner reports an operation: silently (logged only) or with a message under
// `title`, with hooks around the run (a busy state on the screen that asked).
struct SafeRunOptions {
    bool silence = true;
    std::optional<QString> title;
    std::function<void()> onStart;
    std::function<void()> onEnd;
};

} // namespace velyn
