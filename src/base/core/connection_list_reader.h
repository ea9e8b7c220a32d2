#pragma once

#include "models/tracker_info.h"

#include <QList>

#include <memory>

#include <optional>
#include <string>
#include <string_view>

namespace velyn {

// Reads a "getConnections" reply text, {"connections": [...]}, straight into records, without the document
// in between: the list is polled every second and holds thousands of entries. It yields exactly what the
// record reader yields from the parsed text; none for anything it leaves to that reader (malformed text, a
// value of an unexpected type, a missing required value, a number that is not whole...), so that the
// caller reads the text there and its errors stay the record reader's own.
std::optional<QList<TrackerInfo>> readConnectionListDirectly(std::string_view utf8);

// What one reading of a connection list keeps for the next: its text and, for the text of each entry, the
// record read from it. The list is polled every second and most of its entries do not change between two
// polls: an entry whose text is the same as in the reading before is taken over from it, not read again.
class ConnectionListMemo;

struct ConnectionListReading {
    QList<TrackerInfo> connections;
    // For the next reading.
    std::shared_ptr<const ConnectionListMemo> memo;
    // The entries read from their text; the others were taken over.
    qsizetype entriesRead = 0;
};

// The same as readConnectionListDirectly, taking over from `previous` (which may be null) the records of
// the entries whose text it holds. Keeps the text for the next reading; when it yields none, the text is
// left to the caller.
std::optional<ConnectionListReading> readConnectionListReusing(std::string& utf8,
                                                               std::shared_ptr<const ConnectionListMemo> previous);

} // namespace velyn
