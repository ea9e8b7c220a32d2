/*
 * Runs one child process per call and turns its end into a ToolOutput or a ToolError. RunEnd is
 * connected to the process before the start and keeps the first of finish, start failure and time
 * limit; run waits for its signal and then branches on the outcome. Each ToolError thrown here has
 * been logged first, so callers need not log it again.
 */
#include "desktop/tool_runner.h"

#include "common/print.h"
#include "common/signal_wait.h"

#include <QObject>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace velyn {

QString ToolOutput::combined() const {
    const QString out = standardOutput.trimmed();
    const QString err = standardError.trimmed();
    // Streams holding only blanks count as empty: "ok\n" with no error text gives "ok", and two
    // blank streams give an empty string, so callers can test with isEmpty whether the tool said
    // anything.
    if (out.isEmpty())
        return err;
    if (err.isEmpty())
        return out;
    return out + QLatin1Char('\n') + err;
}

ToolError::ToolError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

namespace {

// Turns the three ways a run can end (finished, failed to start, time limit) into one signal that a
// coroutine can wait for.
class RunEnd : public QObject {
    Q_OBJECT
public:
    RunEnd(QProcess& process, std::chrono::milliseconds timeLimit) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { end(Outcome::timedOut); });
        connect(&process, &QProcess::finished, this, [this] { end(Outcome::finished); });
        connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            // Other errors do not end the run here. A crash also emits finished, and run
            // recognises it by the exit status.
            if (error == QProcess::FailedToStart)
                end(Outcome::failedToStart);
        });
        m_timer.start(timeLimit);
    }

    enum class Outcome { pending, finished, failedToStart, timedOut };
    Outcome outcome() const { return m_outcome; }

signals:
    void ended();

private:
    void end(Outcome outcome) {
        // The first end wins. After a timeout the killed process still emits finished, which must
        // not turn the outcome into a normal finish.
        if (m_outcome != Outcome::pending)
            return;
        m_outcome = outcome;
        m_timer.stop();
        emit ended();
    }

    QTimer m_timer;
    Outcome m_outcome = Outcome::pending;
};

// The coroutine resumes inside the signals of the process and of RunEnd; deleting either of them right
// there, while it is still emitting, would pull the object out from under Qt. They go when the event loop
// next comes round.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};
using ProcessHandle = std::unique_ptr<QProcess, DeleteLater>;

// Kills an overrunning tool and reaps it without blocking the event loop for long.
QCoro::Task<void> killAndReap(QProcess& process) {
    process.kill();
    // When the process has already stopped, its finished signal is past, and waiting for it would
    // only use up the two seconds.
    if (process.state() != QProcess::NotRunning) {
        co_await waitForSignal(&process, &QProcess::finished, std::chrono::seconds(2));
    }
}

} // namespace

ToolRunner::ToolRunner(std::chrono::milliseconds timeLimit)
    : m_timeLimit(timeLimit) {}

QString ToolRunner::describe(const QString& program, const QStringList& arguments) {
    QStringList parts{program};
    for (const QString& argument : arguments) {
        // Quotes mark empty arguments and those with a blank: the arguments -x, an empty one and
        // "a b" read as -x "" "a b". Quotes inside an argument are not escaped, so the result is
        // for reading and not for running.
        parts << (argument.isEmpty() || argument.contains(QLatin1Char(' '))
                      ? QLatin1Char('"') + argument + QLatin1Char('"')
                      : argument);
    }
    return parts.join(QLatin1Char(' '));
}

QCoro::Task<ToolOutput> ToolRunner::run(const QString& program, const QStringList& arguments) const {
    // This overload is no coroutine itself: the references are copied into the other overload's
    // parameters during this call, so they need not outlive it.
    return run(program, arguments, m_timeLimit);
}

QCoro::Task<ToolOutput> ToolRunner::run(QString program, QStringList arguments,
                                        std::chrono::milliseconds timeLimit) const {
    ProcessHandle process(new QProcess);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);

    // Made before the start, so that a failure signalled from within start is not missed. The time
    // limit therefore counts from here.
    const std::unique_ptr<RunEnd, DeleteLater> runEnd(new RunEnd(*process, timeLimit));
    process->start(QIODevice::ReadOnly);
    // A start that failed at once has already emitted ended; waiting for it now would never
    // finish.
    if (runEnd->outcome() == RunEnd::Outcome::pending)
        co_await waitForSignal(runEnd.get(), &RunEnd::ended);

    const QString command = describe(program, arguments);
    switch (runEnd->outcome()) {
    case RunEnd::Outcome::failedToStart: {
        const QString message = QStringLiteral("could not start %1: %2").arg(command, process->errorString());
        commonPrint().log(message, LogLevel::error);
        throw ToolError(message);
    }
    case RunEnd::Outcome::timedOut: {
        const QString message = QStringLiteral("%1 gave no answer within %2 ms and was stopped")
                                    .arg(command)
                                    .arg(timeLimit.count());
        commonPrint().log(message, LogLevel::error);
        // The process is stopped before the throw, so the caller does not get its error while the
        // tool is still being killed, unless reaping takes longer than its limit.
        co_await killAndReap(*process);
        throw ToolError(message);
    }
    case RunEnd::Outcome::pending:
    case RunEnd::Outcome::finished:
        break;
    }

    ToolOutput output;
    output.standardOutput = QString::fromUtf8(process->readAllStandardOutput());
    output.standardError = QString::fromUtf8(process->readAllStandardError());
    // The exit code means something only after a normal exit, so a crash is ruled out before it is
    // read.
    if (process->exitStatus() == QProcess::CrashExit) {
        const QString message = QStringLiteral("%1 crashed").arg(command);
        commonPrint().log(message, LogLevel::error);
        throw ToolError(message);
    }
    output.exitCode = process->exitCode();
    co_return output;
}

} // namespace velyn

#include "tool_runner.moc"
