#pragma once

#include "models/tracker_info.h"

#include <QList>

#include <optional>
#include <string_view>

namespace velyn {

// Reads a "getConnections" reply text, {"connections": [...]}, straight into records, without the document
// in between: the list is polled every second and holds thousands of entries. It yields exactly what the
// record reader yields from the parsed text; none for anything it leaves to that reader (malformed text, a
// value of an unexpected type, a missing required value, a number that is not whole...), so that the
// caller reads the text there and its errors stay the record reader's own.
std::optional<QList<TrackerInfo>> readConnectionListDirectly(std::string_view utf8);

} // namespace velyn
