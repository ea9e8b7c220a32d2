#pragma once

#include <QtGlobal>

#include <optional>

namespace velyn {

// The process id of the peer of a connected Unix-domain socket, as the kernel recorded it when the
// peer connected; none when the system cannot tell.
std::optional<qint64> peerProcessId(qintptr socketDescriptor);

} // namespace velyn
