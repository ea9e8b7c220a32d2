#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace velyn {

// The three directories that the platform gives the program.
struct AppDirectories {
    QString home;      // application support: the program's home folder, holding all of its data
    QString temporary; // the system's temporary folder
    QString downloads; // the user's downloads folder
};

// The one place where the program's directories and file names are decided. The getters only compute
// paths; none of them creates, checks or deletes anything. The asynchronous ones wait until the platform
// has given the directories and then answer at once.
class AppPath {
public:
    // Waits for `provideDirectories`; tests use this to answer late or to point the program at a temporary
    // folder.
    AppPath();
    // Asks the platform for the directories right away (the home folder is created when missing).
    static std::unique_ptr<AppPath> fromPlatform();

    AppPath(const AppPath&) = delete;
    AppPath& operator=(const AppPath&) = delete;
    ~AppPath();

    // Completes every pending getter; only the first call counts.
    void provideDirectories(const AppDirectories& directories);

    QCoro::Task<QString> homeDirPath() const;
    QCoro::Task<QString> downloadDirPath() const;
    QCoro::Task<QString> databasePath() const;
    QCoro::Task<QString> configFilePath() const;
    QCoro::Task<QString> profilesPath() const;
    QCoro::Task<QString> getProfilePath(const QString& id) const;
    QCoro::Task<QString> getProvidersDirPath(const QString& id) const;
    QCoro::Task<QString> scriptsDirPath() const;
    QCoro::Task<QString> getScriptPath(const QString& id) const;
    QCoro::Task<QString> preferencesFilePath() const;
    // The same file under the name that the desktop integration uses.
    QCoro::Task<QString> sharedPreferencesPath() const { return preferencesFilePath(); }
    QCoro::Task<QString> showRequestFilePath() const;
    QCoro::Task<QString> lockFilePath() const;
    // What is needed to undo the DNS and system-proxy changes, kept while they are in place.
    QCoro::Task<QString> dnsUndoFilePath() const;
    QCoro::Task<QString> proxyUndoFilePath() const;
    // The program's own folder in the system's temporary folder, one per user (see TempFolder).
    QCoro::Task<QString> tempDirPath() const;
    // A new name in the program's temporary folder on every call.
    QCoro::Task<QString> tempFilePath() const;

    QString executableDirPath() const;
    static QString executableExtension() { return QString(); }
    QString corePath() const;

    // Path building that needs no directory from the platform; the migration's worker uses these on the
    // home folder that it was handed.
    static QString join(const QString& directory, const QString& name);
    static QString profileFileIn(const QString& home, const QString& id);
    static QString scriptFileIn(const QString& home, const QString& id);
    static QString preferencesFileIn(const QString& home);

    static constexpr const char* databaseFileName = "database.sqlite";
    static constexpr const char* configFileName = "config.yaml";
    static constexpr const char* profilesDirName = "profiles";
    static constexpr const char* providersDirName = "providers";
    static constexpr const char* scriptsDirName = "scripts";
    static constexpr const char* preferencesFileName = "preferences.json";
    static constexpr const char* showRequestFileName = "Velyn.show";
    static constexpr const char* lockFileName = "Velyn.lock";
    static constexpr const char* dnsUndoFileName = "dns-undo.json";
    static constexpr const char* proxyUndoFileName = "proxy-undo.json";
    static constexpr const char* coreName = "VelynCore";
    // The program's temporary folder is this name and the user's number: users share the system's.
    static constexpr const char* tempDirName = "Velyn";

private:
    QCoro::Task<AppDirectories> directories() const;

    std::unique_ptr<QPromise<AppDirectories>> m_promise;
    QFuture<AppDirectories> m_directories;
};

// The process-wide paths: the platform's directories unless a test installed others.
AppPath& appPath();

// Installs an AppPath as the process-wide one for the lifetime of this object.
class ScopedAppPath {
public:
    explicit ScopedAppPath(std::unique_ptr<AppPath> path);
    // Paths over the given directories, all answered at once.
    explicit ScopedAppPath(const AppDirectories& directories);
    ~ScopedAppPath();
    ScopedAppPath(const ScopedAppPath&) = delete;
    ScopedAppPath& operator=(const ScopedAppPath&) = delete;

    AppPath& path() { return *m_path; }

private:
    std::unique_ptr<AppPath> m_path;
    AppPath* m_previous;
};

} // namespace velyn
