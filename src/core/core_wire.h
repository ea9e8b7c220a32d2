#pragma once

#include "common/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velyn {

// One line received from the core: a reply (its id names the call) or an event (its id is empty).
struct CoreLine {
    QString method;
    Json data;
    std::optional<QString> id;
    bool success = true;
};

// The JSON kind a command's reply value must have; a reply of another kind answers nothing.
enum class CoreReplyKind { any, boolean, text, object };

bool matchesReplyKind(const Json& value, CoreReplyKind kind);

// Whether a method name is one of the protocol's 39 command names.
bool isCoreMethodName(const QString& name);

// Reads a decoded line: "method" must be a known name, "id" a text or null, "code" 0, -1 or absent.
CoreLine readCoreLine(const Json& json);

// A command as one compact JSON line (without the line feed): keys "method", "data", "id".
QByteArray writeCoreCommand(const QString& method, const Json& data, const QString& id);

} // namespace velyn
