/*
 * Checks how AppPath turns a home, a temporary and a download folder into the program's file
 * locations. The getters that depend on these folders are coroutines that wait until
 * provideDirectories() has been called, so the tests provide the folders first except where the
 * waiting itself is tested. ScopedAppPath puts another AppPath in place of the process-wide one
 * while it lives.
 */
#include "storage/app_path.h"

#include "support/async.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <unistd.h>

namespace velyn {
namespace {

using test::await;

// Home, temporary and download folder, in that order; three different names show when a path is
// built on the wrong one.
const AppDirectories directories{QStringLiteral("/h"), QStringLiteral("/t"), QStringLiteral("/d")};

TEST(AppPath, BuildsEveryDataPathFromTheHomeFolder) {
    AppPath path;
    path.provideDirectories(directories);
    const QString id = QStringLiteral("123456");
    const std::pair<QString, QString> cases[] = {
        {await(path.homeDirPath()), QStringLiteral("/h")},
        {await(path.downloadDirPath()), QStringLiteral("/d")},
        {await(path.databasePath()), QStringLiteral("/h/database.sqlite")},
        {await(path.configFilePath()), QStringLiteral("/h/config.yaml")},
        {await(path.profilesPath()), QStringLiteral("/h/profiles")},
        {await(path.getProfilePath(id)), QStringLiteral("/h/profiles/123456.yaml")},
        {await(path.getProvidersDirPath(id)), QStringLiteral("/h/profiles/providers/123456")},
        {await(path.scriptsDirPath()), QStringLiteral("/h/scripts")},
        {await(path.getScriptPath(id)), QStringLiteral("/h/scripts/123456.js")},
        {await(path.preferencesFilePath()), QStringLiteral("/h/preferences.json")},
        {await(path.showRequestFilePath()), QStringLiteral("/h/Velyn.show")},
        {await(path.lockFilePath()), QStringLiteral("/h/Velyn.lock")},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
    // Both return without waiting: the core's path follows the executable's folder, not the home
    // folder.
    EXPECT_EQ(path.corePath(), path.executableDirPath() + QStringLiteral("/VelynCore"));
}

TEST(AppPath, TemporaryFilesGetAFreshNameEachTimeInTheUsersOwnFolder) {
    AppPath path;
    path.provideDirectories(directories);
    // Users share the system's temporary folder; each has a folder of the program's own in it.
    const QString folder = QStringLiteral("/t/Velyn-%1").arg(::geteuid());
    EXPECT_EQ(await(path.tempDirPath()), folder);
    const QString first = await(path.tempFilePath());
    const QString second = await(path.tempFilePath());
    EXPECT_NE(first, second);
    for (const QString& name : {first, second}) {
        EXPECT_TRUE(name.startsWith(folder + QStringLiteral("/temp"))) << name.toStdString();
        // With user id 1000 that is 13 characters for the folder, 5 for /temp and 24 for the rest
        // of the name, 42 in all.
        EXPECT_EQ(name.size(), (folder + QStringLiteral("/temp")).size() + 24);
    }
}

TEST(AppPath, AGetterAskedBeforeTheDirectoriesAreKnownCompletesWhenTheyArrive) {
    AppPath path;
    std::optional<QString> early;
    // Both pointers are parameters, so they are copied into the coroutine's frame and stay
    // available there while it is suspended.
    auto wait = [](AppPath* path, std::optional<QString>* into) -> QCoro::Task<void> {
        *into = co_await path->databasePath();
    };
    auto waiting = wait(&path, &early);
    // Whatever the getter could have queued is delivered: it still waits.
    QCoreApplication::processEvents();
    EXPECT_FALSE(early);

    path.provideDirectories(directories);
    ASSERT_TRUE(test::spinUntil([&] { return early.has_value(); }));
    EXPECT_EQ(*early, await(path.databasePath()));
}

TEST(AppPath, AnInstalledPathReplacesTheProcessWideOneForItsLifetime) {
    {
        ScopedAppPath scoped(directories);
        EXPECT_EQ(&appPath(), &scoped.path());
        EXPECT_EQ(await(appPath().homeDirPath()), QStringLiteral("/h"));
    }
    // The process-wide path is back and has folders of its own, or this await would not finish.
    EXPECT_NE(await(appPath().homeDirPath()), QStringLiteral("/h"));
}

} // namespace
} // namespace velyn
