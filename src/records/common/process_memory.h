#pragma once

#include <QtGlobal>

#include <optional>

namespace velyn {

// The resident memory size of this process, in bytes; none when the system does not tell.
std::optional<qint64> residentMemoryBytes();

} // namespace velyn
