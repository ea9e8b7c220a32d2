/*
 * Reads the peer's process id with one getsockopt query chosen at compile time; a platform without
 * one stops the build. A negative descriptor or a failed query yields none.
 */
#include "core/peer_credentials.h"

#include <sys/socket.h>
#include <sys/types.h>
#if defined(Q_OS_MACOS)
#include <sys/un.h>
#endif

namespace velyn {

std::optional<qint64> peerProcessId(qintptr socketDescriptor) {
    if (socketDescriptor < 0)
        return std::nullopt;
    const int fd = static_cast<int>(socketDescriptor);
#if defined(Q_OS_LINUX)
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    // Linux reports 0 for a peer whose process is not visible in this PID namespace, so 0 names no
    // process.
    if (credentials.pid <= 0)
        return std::nullopt;
    return static_cast<qint64>(credentials.pid);
#elif defined(Q_OS_MACOS)
    pid_t pid = 0;
    socklen_t length = sizeof pid;
    if (::getsockopt(fd, SOL_LOCAL, LOCAL_PEERPID, &pid, &length) != 0)
        return std::nullopt;
    if (pid <= 0)
        return std::nullopt;
    return static_cast<qint64>(pid);
#else
#error "no peer-credential query for this platform"
#endif
}

} // namespace velyn
