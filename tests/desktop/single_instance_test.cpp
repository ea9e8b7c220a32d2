/*
 * Exercises the lock file that keeps a second client from running and the request file by which a
 * later start asks the first one to show its window. A start tries the lock; if another holder has
 * it, claimSingleInstance writes the request file and returns false. The first client's watcher
 * then takes the file away and shows the window. The tests work with real files in temporary
 * folders and, for the full handover, with a real second process.
 */
#include "common/clock.h"
#include "desktop/single_instance.h"
#include "desktop/window.h"

#include "fake_window.h"
#include "log_capture.h"
#include "support/async.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace std::chrono_literals;
using velyn::LockOutcome;
using velyn::SingleInstanceLock;
using velyn::test::await;
using velyn::test::FakeWindowPlatform;
using velyn::test::spinUntil;

namespace {

// The support/Velyn part does not exist at first, so taking the lock or writing a request has to
// create it. The tests declare the Folder before the locks and watchers that use it, so it is
// destroyed after them.
struct Folder {
    QTemporaryDir dir;
    QString lock() const { return dir.filePath(QStringLiteral("support/Velyn/Velyn.lock")); }
    QString show() const { return dir.filePath(QStringLiteral("support/Velyn/Velyn.show")); }
};

// Waiting here blocks the thread without running its event loop, so no timer of the first client
// fires until the second process has ended.
int runSecondStart(const Folder& folder) {
    QProcess second;
    second.start(QStringLiteral(VELYN_SECOND_START), {folder.lock(), folder.show()});
    EXPECT_TRUE(second.waitForFinished(10000));
    return second.exitCode();
}

} // namespace

TEST(SingleInstanceLock, CreatesTheFolderAndHoldsTheLockAgainstOthers) {
    Folder folder;
    SingleInstanceLock first(folder.lock());
    ASSERT_EQ(first.acquire(), LockOutcome::acquired);
    EXPECT_TRUE(QFile::exists(folder.lock()));

    // The second lock lives in the same process and is still refused, so the exclusion holds
    // between lock objects and not just between processes.
    SingleInstanceLock second(folder.lock());
    EXPECT_EQ(second.acquire(), LockOutcome::heldByAnotherInstance);
    EXPECT_FALSE(velyn::claimSingleInstance(second, folder.show()));
    EXPECT_TRUE(QFile::exists(folder.show()));
}

TEST(SingleInstanceLock, LockIsFreeAgainOnceTheHolderIsGone) {
    Folder folder;
    {
        SingleInstanceLock first(folder.lock());
        ASSERT_EQ(first.acquire(), LockOutcome::acquired);
    }
    // The destructor at the end of the inner scope is all that gives the lock up; no release call
    // is needed.
    SingleInstanceLock next(folder.lock());
    EXPECT_EQ(next.acquire(), LockOutcome::acquired);
}

TEST(SingleInstanceLock, ChildProcessesDoNotInheritTheLockFile) {
    Folder folder;
    SingleInstanceLock lock(folder.lock());
    ASSERT_EQ(lock.acquire(), LockOutcome::acquired);
    QProcess child;
    // Here ls lists its own descriptors with their targets, so a lock file left open across the
    // start of a child would show up by name.
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ls -l /proc/self/fd/")});
    ASSERT_TRUE(child.waitForFinished(5000));
    const QString fds = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_FALSE(fds.contains(QStringLiteral("Velyn.lock"))) << fds.toStdString();
}

TEST(SingleInstanceLock, OtherFailuresLetTheStartGoOn) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file stands where the folder should be, so acquire fails for a reason other than a
    // holder. The claim then returns true with the lock not held, and no request is written.
    SingleInstanceLock lock(dir.filePath(QStringLiteral("file/Velyn.lock"))); // a folder that cannot exist
    velyn::test::QtMessageCapture log;
    EXPECT_TRUE(velyn::claimSingleInstance(lock, dir.filePath(QStringLiteral("Velyn.show"))));
    EXPECT_FALSE(lock.isHeld());
    EXPECT_TRUE(log.contains(QStringLiteral("going on without the lock")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Velyn.show"))));
}

TEST(SingleInstance, SecondStartHandsOverAndTheFirstShowsItsWindow) {
    Folder folder;
    SingleInstanceLock lock(folder.lock());
    ASSERT_TRUE(velyn::claimSingleInstance(lock, folder.show()));

    FakeWindowPlatform platform;
    velyn::Window window(platform,
                         {folder.show(), 50ms, {}, [](int) { FAIL() << "the first client must not exit"; }});
    await(window.init(14, QSize()));
    // The window is still hidden after init, so its showing later comes from the second start.
    ASSERT_FALSE(platform.visible);

    EXPECT_EQ(runSecondStart(folder), 0);
    ASSERT_TRUE(spinUntil([&] { return platform.visible; }, 1000ms));
    EXPECT_TRUE(platform.calls.contains(QStringLiteral("focus")));
    EXPECT_TRUE(platform.calls.contains(QStringLiteral("dock=1")));
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(folder.show()); }, 500ms));
}

TEST(SingleInstance, StaleShowRequestIsDeletedWithoutShowing) {
    Folder folder;
    ASSERT_TRUE(velyn::writeShowRequest(folder.show()));
    int shown = 0;
    velyn::ShowRequestWatcher watcher(
        folder.show(), [&] { ++shown; }, 20ms);
    watcher.start();
    // The old request is gone as soon as start returns, before any event loop turn.
    EXPECT_FALSE(QFile::exists(folder.show()));
    EXPECT_EQ(shown, 0);

    // A request written now is shown once, and the stale one never: the tick that takes a request's file
    // away shows it in the same step, and with the file gone no later tick has anything to show.
    ASSERT_TRUE(velyn::writeShowRequest(folder.show()));
    ASSERT_TRUE(spinUntil([&] { return !QFile::exists(folder.show()); }, 10s));
    EXPECT_EQ(shown, 1);
}

TEST(SingleInstance, ShowRequestHoldsTheTimeInMilliseconds) {
    Folder folder;
    velyn::ManualClock clock = velyn::ManualClock::atMillis(1700000000123);
    velyn::ScopedClock scoped(clock);
    ASSERT_TRUE(velyn::writeShowRequest(folder.show()));
    QFile file(folder.show());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The content is compared whole: the digits alone, with no line end.
    EXPECT_EQ(file.readAll(), QByteArray("1700000000123"));
}
