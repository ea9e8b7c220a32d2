#pragma once

#include "models/chunked_ordered_map.h"
#include "models/ordered_map.h"

#include <QString>

#include <optional>

namespace velyn {

// One test address's latency results: node name -> milliseconds (none while unknown). It grows to every
// node of the profile and takes the results of a test a few at a time, each batch a new value for its
// watchers: chunked, so a batch costs what it changes and not the whole list.
using NodeDelays = ChunkedOrderedMap<QString, std::optional<qint64>>;

// Latency results by test address.
using DelayMap = OrderedMap<QString, NodeDelays>;

} // namespace velyn
