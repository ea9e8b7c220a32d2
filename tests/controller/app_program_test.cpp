// The real program, started as its own process, ended by the operating system's termination request.

#include "core/core_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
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

TEST(Program, ATerminationRequestEndsItWithZeroAndLeavesNoCore) {
    const QString program = QString::fromUtf8(VELYN_PROGRAM_PATH);
    const QString core = QFileInfo(program).dir().filePath(QStringLiteral("VelynCore"));
    ASSERT_TRUE(QFile::exists(core)) << "the stand-in core is not beside the program";
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty() || QProcess::execute(unshare, {QStringLiteral("-n"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no private network namespace here; the program would reach out for its backend";

    QTemporaryDir home;
    ScenarioFile scenario; // the core the program starts survives SIGTERM: only a kill ends it
    scenario.set("ignoreSigterm", true);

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
    ASSERT_TRUE(process.waitForStarted(5000));
    const qint64 pid = process.processId();

    QList<qint64> cores;
    ASSERT_TRUE(spinUntil([&] { return !(cores = childrenOf(pid)).isEmpty(); }, std::chrono::seconds(15)))
        << "the program started no core:\n"
        << process.readAll().toStdString();
    // Give the start sequence a moment past the core's connection.
    spin(std::chrono::milliseconds(500));

    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(6000)) << "the program did not end";
    const qint64 took = elapsed.elapsed();
    const QByteArray output = process.readAll();

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_LT(took, 4000) << output.toStdString();
    for (const qint64 corePid : cores)
        EXPECT_TRUE(spinUntil([&] { return !processAlive(corePid); }, std::chrono::seconds(2)))
            << "core " << corePid << " outlived the program";
}

} // namespace
} // namespace velyn::test
