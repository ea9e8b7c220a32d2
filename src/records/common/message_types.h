#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace velyn {

// The standard confirmation dialog's optional texts. A missing title reads "tip", missing button labels
// "cancel" and "confirm" in the current language.
struct MessageOptions {
    std::optional<QString> title;
    // A line that stands out above the message (a version, a name), in a larger style with an empty line
    // between; the message then reads in the body style.
    std::optional<QString> heading;
    std::optional<QString> confirmText;
    std::optional<QString> cancelText;
    bool cancelable = true;
};

// How long the confirmation of something the user did stays on the window's message bar: a second longer
// than a page's own messages (the message bar's default). The window's bar shows over whatever sheet or
// page is open, or just as one closes, and some confirmations carry a reason to read, such as why a
// refresh failed.
inline constexpr std::chrono::milliseconds kConfirmationTime{4000};

// Builds a dialog's view when the root view shows it; the view closes itself with its result.
using DialogBuilder = std::function<QWidget*()>;

} // namespace velyn
