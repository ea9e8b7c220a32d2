#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>

namespace velyn {

// One run of the core executable. It is started directly, never through a shell; whatever it writes on
// its standard output and error goes to the log at warning level, one line per chunk as it arrived.
// Terminating it sends SIGTERM and, when the process is still there after the grace period, SIGKILL; the
// object lives on until the process has been reaped and then deletes itself, so no zombie and no stray
// core outlives the program's intent.
class CoreProcess : public QObject {
    Q_OBJECT
public:
    CoreProcess(QString program, QStringList arguments, std::chrono::milliseconds killGrace,
                QObject* parent = nullptr);
    // Still running at destruction (the program is going away): kill it and reap it.
    ~CoreProcess() override;

    CoreProcess(const CoreProcess&) = delete;
    CoreProcess& operator=(const CoreProcess&) = delete;

    // Starts the process; false when the system could not start it (see `failure`).
    bool start();

    // The process id once started; 0 before, and after it has been reaped.
    qint64 processId() const { return m_processId; }
    bool hasEnded() const { return m_ended; }
    // The system could not run the executable at all (missing, not executable).
    bool failedToStart() const { return m_failedToStart; }
    // Why it could not be started, or how it ended; empty while it runs.
    QString failure() const { return m_failure; }

    // SIGTERM now, SIGKILL after the grace period; the object deletes itself once the process is gone.
    void terminate();

signals:
    // The process has ended (exited, killed or crashed) and has been reaped.
    void ended();

private:
    void logOutput(QProcess::ProcessChannel channel);
    void handleFinished(int exitCode, QProcess::ExitStatus status);

    QString m_program;
    QStringList m_arguments;
    std::chrono::milliseconds m_killGrace;
    QProcess m_process;
    QTimer m_killTimer;
    qint64 m_processId = 0;
    bool m_ended = false;
    bool m_terminating = false;
    bool m_failedToStart = false;
    QString m_failure;
};

} // namespace velyn
