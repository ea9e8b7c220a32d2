/*
 * Builds the paths of the application's files and folders from three base directories that may
 * arrive after the object exists. One promise carries them: the path coroutines wait on its
 * future, so they can be called before `provideDirectories` and resume once it has run. The static
 * helpers build the same paths straight from a known home folder. `appPath()` returns the instance
 * installed by the innermost `ScopedAppPath`, or else a shared one filled from the platform's
 * standard locations.
 */
#include "storage/app_path.h"

#include "common/identifiers.h"
#include "common/print.h"
#include "storage/file_ext.h"
#include "storage/promise_result.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace velyn {

namespace {

AppPath* installedAppPath = nullptr;

AppDirectories platformDirectories() {
    AppDirectories directories{
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
        QStandardPaths::writableLocation(QStandardPaths::TempLocation),
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
    };
    // The program expects its home folder to exist by the time the database opens; the platform's
    // application-support folder is made when it is asked for.
    try {
        FileExt::makeOwnerOnlyPath(directories.home);
    } catch (const FileError& error) {
        // The paths are returned even when the folder could not be made, so having a home path
        // does not prove that the folder exists.
        commonPrint().log(QString::fromUtf8(error.what()), LogLevel::error);
    }
    return directories;
}

} // namespace

AppPath::AppPath()
    : m_promise(std::make_unique<QPromise<AppDirectories>>()) {
    // Taken once and kept, so the coroutines and the finished checks all look at the same shared
    // state.
    m_directories = m_promise->future();
    m_promise->start();
}

AppPath::~AppPath() {
    // Nobody may wait for directories that will never come.
    if (!m_directories.isFinished()) {
        // Left unfinished, the promise would merely cancel the future when destroyed; the
        // exception gives waiters a reason. After `provideDirectories` this branch is skipped.
        m_promise->setException(
            std::make_exception_ptr(FileError(QStringLiteral("The paths were released"))));
        m_promise->finish();
    }
}

std::unique_ptr<AppPath> AppPath::fromPlatform() {
    auto path = std::make_unique<AppPath>();
    path->provideDirectories(platformDirectories());
    return path;
}

// The first call wins: later ones return early, so paths already handed out stay consistent with
// new ones.
void AppPath::provideDirectories(const AppDirectories& directories) {
    if (m_directories.isFinished())
        return;
    m_promise->addResult(directories);
    m_promise->finish();
}

QCoro::Task<AppDirectories> AppPath::directories() const {
    return awaitFuture(m_directories);
}

// Plain concatenation with no clean-up: "/a" and "b" give "/a/b", while "/a/" and "b" give
// "/a//b".
QString AppPath::join(const QString& directory, const QString& name) {
    return directory + QDir::separator() + name;
}

QString AppPath::profileFileIn(const QString& home, const QString& id) {
    return join(join(home, QLatin1String(profilesDirName)), id + QStringLiteral(".yaml"));
}

QString AppPath::scriptFileIn(const QString& home, const QString& id) {
    return join(join(home, QLatin1String(scriptsDirName)), id + QStringLiteral(".js"));
}

QString AppPath::preferencesFileIn(const QString& home) {
    return join(home, QLatin1String(preferencesFileName));
}

QCoro::Task<QString> AppPath::homeDirPath() const {
    co_return (co_await directories()).home;
}

QCoro::Task<QString> AppPath::downloadDirPath() const {
    co_return (co_await directories()).downloads;
}

QCoro::Task<QString> AppPath::databasePath() const {
    co_return join(co_await homeDirPath(), QLatin1String(databaseFileName));
}

QCoro::Task<QString> AppPath::configFilePath() const {
    co_return join(co_await homeDirPath(), QLatin1String(configFileName));
}

QCoro::Task<QString> AppPath::profilesPath() const {
    co_return join(co_await homeDirPath(), QLatin1String(profilesDirName));
}

QCoro::Task<QString> AppPath::getProfilePath(const QString& id) const {
    co_return profileFileIn(co_await homeDirPath(), id);
}

// The providers folder sits inside the profiles folder, next to the profile files, with one entry
// per id.
QCoro::Task<QString> AppPath::getProvidersDirPath(const QString& id) const {
    co_return join(join(co_await profilesPath(), QLatin1String(providersDirName)), id);
}

QCoro::Task<QString> AppPath::scriptsDirPath() const {
    co_return join(co_await homeDirPath(), QLatin1String(scriptsDirName));
}

QCoro::Task<QString> AppPath::getScriptPath(const QString& id) const {
    co_return scriptFileIn(co_await homeDirPath(), id);
}

QCoro::Task<QString> AppPath::preferencesFilePath() const {
    co_return preferencesFileIn(co_await homeDirPath());
}

QCoro::Task<QString> AppPath::showRequestFilePath() const {
    co_return join(co_await homeDirPath(), QLatin1String(showRequestFileName));
}

QCoro::Task<QString> AppPath::lockFilePath() const {
    co_return join(co_await homeDirPath(), QLatin1String(lockFileName));
}

QCoro::Task<QString> AppPath::dnsUndoFilePath() const {
    co_return join(co_await homeDirPath(), QLatin1String(dnsUndoFileName));
}

QCoro::Task<QString> AppPath::proxyUndoFilePath() const {
    co_return join(co_await homeDirPath(), QLatin1String(proxyUndoFileName));
}

// The effective user id keeps users who share a temporary folder apart: user 1000 gets a name
// ending in "-1000". Only the path is built; nothing is created here.
QCoro::Task<QString> AppPath::tempDirPath() const {
    const QString name = QLatin1String(tempDirName) + QLatin1Char('-') + QString::number(::geteuid());
    co_return join((co_await directories()).temporary, name);
}

// Asks for a new id on each call, so keep the result if the same file is needed again.
QCoro::Task<QString> AppPath::tempFilePath() const {
    co_return join(co_await tempDirPath(), QStringLiteral("temp") + Ids::id());
}

// Independent of the provided directories, so installing a `ScopedAppPath` does not redirect this
// or `corePath()`.
QString AppPath::executableDirPath() const {
    return QCoreApplication::applicationDirPath();
}

QString AppPath::corePath() const {
    return join(executableDirPath(), QLatin1String(coreName) + executableExtension());
}

AppPath& appPath() {
    if (installedAppPath)
        return *installedAppPath;
    // Built on the first call that finds nothing installed; until then the platform's home folder
    // is not touched.
    static const std::unique_ptr<AppPath> platform = AppPath::fromPlatform();
    return *platform;
}

ScopedAppPath::ScopedAppPath(std::unique_ptr<AppPath> path)
    : m_path(std::move(path))
    , m_previous(installedAppPath) {
    installedAppPath = m_path.get();
}

ScopedAppPath::ScopedAppPath(const AppDirectories& directories)
    : ScopedAppPath(std::make_unique<AppPath>()) {
    m_path->provideDirectories(directories);
}

// Scopes must end in reverse order of creation, since each restores what it found. The pointer is
// moved back before `m_path` is destroyed, so `appPath()` stops returning that instance first.
ScopedAppPath::~ScopedAppPath() {
    installedAppPath = m_previous;
}

} // namespace velyn
