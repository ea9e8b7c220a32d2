#include "core/core_socket_server.h"

#include "common/print.h"

#include <QDir>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace velyn {

namespace {

QString systemError(const char* step) {
    return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
}

// Removes a socket file left behind by an earlier run. unlink() never follows a symbolic link and fails
// on folders and on other users' files in /tmp, which then ends this attempt.
std::optional<QString> removeStaleFile(const QByteArray& path) {
    if (::unlink(path.constData()) == 0 || errno == ENOENT)
        return std::nullopt;
    return systemError("cannot remove the stale file");
}

// Whether a process still listens on the socket file: connecting to a socket nobody listens on is refused
// at once, so the check never waits.
bool someoneListens(const QByteArray& path) {
    sockaddr_un address{};
    if (path.size() >= static_cast<qsizetype>(sizeof(address.sun_path)))
        return true;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return true;
    const int connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const bool refused = connected != 0 && (errno == ECONNREFUSED || errno == ENOENT);
    ::close(probe);
    return !refused;
}

} // namespace

QString coreSocketFolder() {
    return QStringLiteral("/tmp");
}

QString drawCoreSocketPath() {
    const int number = static_cast<int>(QRandomGenerator::global()->bounded(10000));
    return coreSocketFolder() + QStringLiteral("/VelynSocket_") + QString::number(number) +
           QStringLiteral(".sock");
}

int removeStaleCoreSockets(const QString& folder) {
    static const QRegularExpression ours(QStringLiteral("^VelynSocket_(0|[1-9][0-9]{0,3})\\.sock$"));
    int removed = 0;
    const QStringList names = QDir(folder).entryList(QDir::System | QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (!ours.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        struct stat info {};
        // lstat: a link is never followed, and a link is not a socket.
        if (::lstat(path.constData(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        if (someoneListens(path))
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
    if (removed > 0)
        commonPrint().log(QStringLiteral("core socket: removed %1 left by earlier runs").arg(removed));
    return removed;
}

CoreSocketServer::CoreSocketServer(QObject* parent)
    : QObject(parent) {
    // With an access option set, Qt binds inside a fresh private folder, sets the file's mode there and
    // only then renames it into place: the file is never reachable by others, not even for a moment.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (m_server.hasPendingConnections()) {
            if (QLocalSocket* socket = m_server.nextPendingConnection())
                emit connectionArrived(socket);
        }
    });
}

CoreSocketServer::~CoreSocketServer() {
    close();
}

bool CoreSocketServer::bind(const QString& path) {
    const std::optional<QString> failure = bindAt(path);
    if (failure) {
        commonPrint().log(QStringLiteral("core socket: cannot bind %1: %2").arg(path, *failure),
                          LogLevel::warning);
        return false;
    }
    m_path = path;
    return true;
}

std::optional<QString> CoreSocketServer::bindAt(const QString& path) {
    const QByteArray nativePath = QFile::encodeName(path);
    // Paths are drawn from a small range: another running copy of the program may hold this one, and
    // removing its file would cut that copy off from its core.
    if (someoneListens(nativePath))
        return QStringLiteral("another program listens there");
    if (auto failure = removeStaleFile(nativePath))
        return failure;
    if (!m_server.listen(path))
        return m_server.errorString();
    // Qt grants the owner rwx; a socket needs no execute bit, so narrow it to read and write.
    if (::chmod(nativePath.constData(), S_IRUSR | S_IWUSR) != 0) {
        const QString failure = systemError("cannot restrict the socket file");
        m_server.close();
        return failure;
    }
    return std::nullopt;
}

void CoreSocketServer::close() {
    if (m_path.isEmpty())
        return;
    m_server.close();
    ::unlink(QFile::encodeName(m_path).constData());
    m_path.clear();
}

} // namespace velyn

#include "moc_core_socket_server.cpp"
