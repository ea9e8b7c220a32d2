/*
 * Runs one child process through QProcess and turns its end into a single set of final fields plus
 * the `ended` signal. An end arrives through `handleFinished` when the process ran, or through the
 * error handler when it never did. After `terminate`, whichever of the two runs also schedules the
 * object's deletion, so an owner must not delete it as well.
 */
#include "core/core_process.h"

#include "common/print.h"

#include <QStringDecoder>

namespace velyn {

namespace {
// How long the destructor waits for a killed process to be reaped.
constexpr int reapAtTeardownMillis = 2000;
} // namespace

CoreProcess::CoreProcess(QString program, QStringList arguments, std::chrono::milliseconds killGrace,
                         QObject* parent)
    : QObject(parent)
    , m_program(std::move(program))
    , m_arguments(std::move(arguments))
    , m_killGrace(killGrace) {
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setInputChannelMode(QProcess::ManagedInputChannel);
    m_killTimer.setSingleShot(true);
    connect(&m_killTimer, &QTimer::timeout, this, [this] {
        if (m_process.state() != QProcess::NotRunning)
            m_process.kill();
    });
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            [this] { logOutput(QProcess::StandardOutput); });
    connect(&m_process, &QProcess::readyReadStandardError, this,
            [this] { logOutput(QProcess::StandardError); });
    connect(&m_process, &QProcess::finished, this, &CoreProcess::handleFinished);
    // QProcess emits no `finished` for a process that failed to start, so this handler does the
    // closing work. Other errors, such as a crash, are followed by `finished` and are left to it.
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || m_ended)
            return;
        m_ended = true;
        m_failedToStart = true;
        m_processId = 0;
        m_failure = m_process.errorString();
        emit ended();
        if (m_terminating)
            deleteLater();
    });
}

CoreProcess::~CoreProcess() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Waiting below can emit `finished` synchronously; detached first, it cannot reach
    // `handleFinished` and emit `ended` from a destructor.
    m_process.disconnect(this);
    m_process.kill();
    m_process.waitForFinished(reapAtTeardownMillis);
}

bool CoreProcess::start() {
    m_process.setProgram(m_program);
    m_process.setArguments(m_arguments);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.start();
    // Catches only a failure known at once; one reported later arrives through `errorOccurred`,
    // after this has returned true.
    if (m_process.state() == QProcess::NotRunning) {
        m_ended = true;
        m_failedToStart = true;
        m_failure = m_process.errorString();
        return false;
    }
    m_processId = m_process.processId();
    return true;
}

void CoreProcess::terminate() {
    if (m_terminating)
        return;
    m_terminating = true;
    // With no process left, no later signal would trigger the deletion, so it is scheduled here.
    if (m_process.state() == QProcess::NotRunning) {
        deleteLater();
        return;
    }
    m_process.terminate();
    m_killTimer.start(m_killGrace);
}

void CoreProcess::logOutput(QProcess::ProcessChannel channel) {
    m_process.setReadChannel(channel);
    const QByteArray chunk = m_process.readAll();
    // Each chunk stands alone: a character split between two chunks makes both unreadable, and an
    // unreadable chunk is not logged at all rather than logged with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(chunk);
    if (decoder.hasError() || text.isEmpty())
        return;
    commonPrint().log(text, LogLevel::warning);
}

void CoreProcess::handleFinished(int exitCode, QProcess::ExitStatus status) {
    m_killTimer.stop();
    // Output that arrived together with the exit is still the core's to tell.
    logOutput(QProcess::StandardOutput);
    logOutput(QProcess::StandardError);
    // The final values are set before `ended`, because listeners read them in their slots.
    m_ended = true;
    m_processId = 0;
    // Exit code 3 gives "the core exited with code 3"; a process that dies of our own SIGTERM or
    // SIGKILL counts as ended by a signal.
    m_failure = status == QProcess::CrashExit ? QStringLiteral("the core was ended by a signal")
                                              : QStringLiteral("the core exited with code %1").arg(exitCode);
    emit ended();
    if (m_terminating)
        deleteLater();
}

} // namespace velyn

#include "moc_core_process.cpp"
