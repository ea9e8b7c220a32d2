#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velyn {

// The standard confirmation dialog's optional texts. A missing title reads "tip", missing button labels
// "cancel" and "confirm" in the current language.
struct MessageOptions {
    std::optional<QString> title;
    std::optional<QString> confirmText;
    std::optional<QString> cancelText;
    bool cancelable = true;
};

// Builds a dialog's view when the root view shows it; the view closes itself with its result.
using DialogBuilder = std::function<QWidget*()>;

} // namespace velyn
