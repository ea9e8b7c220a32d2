#pragma once

#include "common/json.h"
#include "enum/enums.h"

#include <QString>

namespace velyn {

// One event for the crash-reporting client.
struct ErrorEvent {
    QString message;
    LogLevel level = LogLevel::error;
    QString tag;
    Json context = Json::object();

    bool operator==(const ErrorEvent&) const = default;
};

} // namespace velyn
