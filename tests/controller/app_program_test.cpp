// The real program, started as its own process, ended by the operating system's termination request.

#include "core/core_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/types.h>

namespace velyn::test {
namespace {

// The children of a process, from /proc.
QList<qint64> childrenOf(qint64 parent) {
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        // "pid (name) state ppid ...": the name may hold blanks, so read after its closing parenthesis.
        const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (fields.size() > 1 && fields[1].toLongLong() == parent)
            children << pid;
    }
    return children;
}

bool processAlive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromLatin1(stat.readAll());
    // A zombie has ended; only its parent's reaping is missing.
    return !text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).startsWith(QLatin1Char('Z'));
}

// How one run of the program ended.
struct ProgramRun {
    bool skipped = false;
    QList<qint64> cores;
    int exitStatus = -1;
    int exitCode = -1;
    QByteArray output;
};

// When the signal comes: once the start sequence has ended (its last step listens for links), a moment
// past the core's connection; or part way through the start, as soon as its output shows `marker`.
struct SignalPoint {
    const char* marker = "initAppLinksListen";
    std::chrono::milliseconds after = std::chrono::milliseconds(500);
};

// Starts the program in a network namespace of its own, with the scenario in force for its core, waits until
// it has started a core, its output shows the point's marker and `ready` holds for its output so far, then
// sends it `signal` and waits for its end.
ProgramRun runAndSignal(int signal, const std::function<bool(const QByteArray&)>& ready, SignalPoint at = {}) {
    ProgramRun run;
    const QString program = QString::fromUtf8(VELYN_PROGRAM_PATH);
    const QString core = QFileInfo(program).dir().filePath(QStringLiteral("VelynCore"));
    EXPECT_TRUE(QFile::exists(core)) << "the stand-in core is not beside the program";
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty() ||
        QProcess::execute(unshare, {QStringLiteral("-n"), QStringLiteral("true")}) != 0) {
        run.skipped = true;
        return run;
    }

    QTemporaryDir home;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VELYN_FAKE_CORE_SCENARIO"),
                       qEnvironmentVariable("VELYN_FAKE_CORE_SCENARIO"));
    // A sanitizer build of the program reports under the same rules as the tests.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (qEnvironmentVariableIsSet(name))
            environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));

    // In a network namespace of its own the program reaches nothing beyond this machine.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(unshare, {QStringLiteral("-n"), program});
    EXPECT_TRUE(process.waitForStarted(5000));
    const qint64 pid = process.processId();

    EXPECT_TRUE(spinUntil(
        [&] {
            run.output += process.readAll();
            return !(run.cores = childrenOf(pid)).isEmpty() && run.output.contains(at.marker) &&
                   ready(run.output);
        },
        std::chrono::seconds(15)))
        << "the program did not get going:\n"
        << run.output.toStdString();
    if (at.after > std::chrono::milliseconds::zero())
        spin(at.after);

    EXPECT_EQ(::kill(static_cast<pid_t>(pid), signal), 0);
    if (!process.waitForFinished(6000)) {
        ADD_FAILURE() << "the program did not end";
        process.kill();
        process.waitForFinished();
    }
    run.output += process.readAll();
    run.exitStatus = process.exitStatus();
    run.exitCode = process.exitCode();
    return run;
}

void expectNoCoreLeft(const ProgramRun& run) {
    for (const qint64 corePid : run.cores)
        EXPECT_TRUE(spinUntil([&] { return !processAlive(corePid); }, std::chrono::seconds(2)))
            << "core " << corePid << " outlived the program";
}

// Ended by its exit sequence with status 0, before the exit's limit forced it unless `mayBeForced`, leaving
// no core, and (in a sanitizer build) without a leak report.
void expectEndedWithZero(const ProgramRun& run, bool mayBeForced = false) {
    EXPECT_FALSE(run.output.contains("LeakSanitizer")) << run.output.toStdString();
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    if (!mayBeForced) {
        EXPECT_FALSE(run.output.contains("exit forced")) << run.output.toStdString();
    }
    expectNoCoreLeft(run);
}

TEST(Program, ATerminationRequestEndsItWithZeroAndLeavesNoCore) {
    ScenarioFile scenario; // the core the program starts survives SIGTERM: only a kill ends it
    scenario.set("ignoreSigterm", true);

    const ProgramRun run = runAndSignal(SIGTERM, [](const QByteArray&) { return true; });
    if (run.skipped)
        GTEST_SKIP() << "no private network namespace here; the program would reach out for its backend";

    expectEndedWithZero(run);
}

// Ended part way through its start, while the start-time apply waits for the setup state to load from the
// database: the waits end with the state container, and a sanitizer build reports no leak at the end.
TEST(Program, ATerminationRequestPartWayThroughTheStartEndsItWithZero) {
    for (const int afterMs : {0, 20, 60}) {
        SCOPED_TRACE(afterMs);
        const ProgramRun run = runAndSignal(SIGTERM, [](const QByteArray&) { return true; },
                                            SignalPoint{"init status", std::chrono::milliseconds(afterMs)});
        if (run.skipped)
            GTEST_SKIP() << "no private network namespace here; the program would reach out for its backend";

        expectEndedWithZero(run);
    }
}

// The session ending (the terminal closed, the user logged out) is a quit request like any other.
TEST(Program, AHangUpEndsItWithZeroAndLeavesNoCore) {
    const ProgramRun run = runAndSignal(SIGHUP, [](const QByteArray&) { return true; });
    if (run.skipped)
        GTEST_SKIP() << "no private network namespace here; the program would reach out for its backend";

    expectEndedWithZero(run, true);
}

// Its core sends lines it cannot use around every reply, and every reply a command checks is of the wrong
// kind: the program's first command to the core already meets one.
TEST(Program, AnInterruptEndsItWithZeroWhileItsCoreMisbehaves) {
    ScenarioFile scenario;
    scenario.set("misbehave", Json{{"seed", 5}, {"lateMs", 300}, {"wrongKindPercent", 100}});

    // Under way once it has met a wrong reply of the core's (and failed that call for it).
    const ProgramRun run = runAndSignal(
        SIGINT, [](const QByteArray& output) { return output.contains("core line ===> the core answered"); });
    if (run.skipped)
        GTEST_SKIP() << "no private network namespace here; the program would reach out for its backend";

    expectEndedWithZero(run);
}

} // namespace
} // namespace velyn::test
