/*
 * Lets one client run at a time and lets a later start bring up the window of the first.
 * claimSingleInstance tries the lock; when another process holds it, a show-request file is
 * written, and the watcher's timer in the first client finds that file, removes it and runs the
 * callback. The two processes share nothing but the lock file and the request file.
 */
#include "desktop/single_instance.h"

#include "common/clock.h"
#include "common/print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velyn {

namespace {

bool ensureParentFolder(const QString& filePath) {
    return QDir().mkpath(QFileInfo(filePath).absolutePath());
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

SingleInstanceLock::SingleInstanceLock(QString lockFilePath)
    : m_lockFilePath(std::move(lockFilePath)) {}

SingleInstanceLock::~SingleInstanceLock() {
    // Closing the descriptor gives up the lock. The file stays on disk, so its mere presence says
    // nothing about a running client.
    if (m_fd >= 0)
        ::close(m_fd);
}

LockOutcome SingleInstanceLock::acquire() {
    // Opening the file again would make a separate open file description, and flock would refuse
    // it because of this process's own lock.
    if (isHeld())
        return LockOutcome::acquired;
    if (!ensureParentFolder(m_lockFilePath)) {
        commonPrint().log(QStringLiteral("single instance: cannot create the folder of ") + m_lockFilePath,
                          LogLevel::warning);
        return LockOutcome::unavailable;
    }
    const QByteArray path = QFile::encodeName(m_lockFilePath);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        commonPrint().log(
            QStringLiteral("single instance: cannot open %1: %2").arg(m_lockFilePath, systemError(errno)),
            LogLevel::warning);
        return LockOutcome::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        // With LOCK_NB a lock held elsewhere shows up as EWOULDBLOCK at once. Any other error says
        // nothing about a second client and must not lead to a hand-over.
        if (error == EWOULDBLOCK)
            return LockOutcome::heldByAnotherInstance;
        commonPrint().log(
            QStringLiteral("single instance: cannot lock %1: %2").arg(m_lockFilePath, systemError(error)),
            LogLevel::warning);
        return LockOutcome::unavailable;
    }
    // The descriptor has to stay open from here on, since the lock lasts only as long as it does.
    m_fd = fd;
    return LockOutcome::acquired;
}

bool writeShowRequest(const QString& showRequestFilePath) {
    if (!ensureParentFolder(showRequestFilePath))
        return false;
    // QSaveFile writes to a temporary file and renames it on commit, so the watcher never finds a
    // half-written request. Several requests between two ticks replace one another and are
    // answered once.
    QSaveFile file(showRequestFilePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArray::number(Clock::instance().nowMillis()));
    return file.commit();
}

bool claimSingleInstance(SingleInstanceLock& lock, const QString& showRequestFilePath) {
    switch (lock.acquire()) {
    case LockOutcome::acquired:
        return true;
    case LockOutcome::heldByAnotherInstance:
        if (!writeShowRequest(showRequestFilePath)) {
            commonPrint().log(QStringLiteral("single instance: cannot write the show request ") +
                                  showRequestFilePath,
                              LogLevel::warning);
        }
        return false;
    case LockOutcome::unavailable:
        commonPrint().log(QStringLiteral("single instance: going on without the lock"), LogLevel::warning);
        return true;
    }
    return true;
}

ShowRequestWatcher::ShowRequestWatcher(QString showRequestFilePath, std::function<void()> onShowRequest,
                                       std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent)
    , m_path(std::move(showRequestFilePath))
    , m_onShowRequest(std::move(onShowRequest)) {
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &ShowRequestWatcher::tick);
}

void ShowRequestWatcher::start() {
    // A request from before this start was meant for a client that is gone.
    QFile::remove(m_path);
    m_timer.start();
}

void ShowRequestWatcher::stop() {
    m_timer.stop();
}

void ShowRequestWatcher::tick() {
    if (!QFile::exists(m_path))
        return;
    // Only the tick that really removed the file answers it.
    if (!QFile::remove(m_path))
        return;
    try {
        if (m_onShowRequest)
            m_onShowRequest();
    } catch (...) {
        // An exception must not leave a slot and travel into the Qt event loop, so it is reported
        // here and the timer keeps ticking.
        reportUnhandledError(QStringLiteral("show request"), std::current_exception());
    }
}

} // namespace velyn

#include "moc_single_instance.cpp"
