#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

namespace velyn {

// What taking the single-instance lock came to.
enum class LockOutcome {
    acquired,              // this process is the one running client
    heldByAnotherInstance, // another client holds the lock
    unavailable,           // the lock file could not be made or locked for another reason
};

// An exclusive lock on the lock file, held from `acquire` to the end of the process. The file is opened
// close-on-exec, so child processes (the core) never inherit it and never keep the lock alive after the
// client has ended.
class SingleInstanceLock {
public:
    explicit SingleInstanceLock(QString lockFilePath);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Creates the folder and the file when missing, empties the file and locks it without waiting.
    LockOutcome acquire();
    bool isHeld() const { return m_fd >= 0; }
    const QString& lockFilePath() const { return m_lockFilePath; }

private:
    QString m_lockFilePath;
    int m_fd = -1;
};

// Asks the running client to show its window: writes the current time in milliseconds (decimal text) into
// the show-request file, creating its folder when missing. Returns whether the file was written.
bool writeShowRequest(const QString& showRequestFilePath);

// Whether this process goes on as the client (true) or hands over to the one already running (false).
// Only a lock held by another client means hand-over: the show request is written then. Any other failure
// of the lock is logged and the start goes on, since a client that cannot lock is better than none.
bool claimSingleInstance(SingleInstanceLock& lock, const QString& showRequestFilePath);

// Watches for show requests of later starts: a request left over from an earlier run is deleted without
// showing; then the file is looked for at every tick and, when present, deleted and answered. Its content
// is never read.
class ShowRequestWatcher : public QObject {
    Q_OBJECT
public:
    explicit ShowRequestWatcher(QString showRequestFilePath, std::function<void()> onShowRequest,
                                std::chrono::milliseconds interval = std::chrono::seconds(1),
                                QObject* parent = nullptr);

    // Deletes a stale request and (re)starts the periodic check.
    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }

private:
    void tick();

    QString m_path;
    std::function<void()> m_onShowRequest;
    QTimer m_timer;
};

} // namespace velyn
