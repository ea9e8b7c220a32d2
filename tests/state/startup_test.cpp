/*
 * Starts the program's state through GlobalState::init over a throwaway home folder and checks
 * what the start leaves in the provider container, the stored data, the file system and the window
 * setup. The fixture passes init a set of callbacks; those for stored data note their name in
 * `reached` and then build the object, while the tests call prefs() and db() directly to seed or
 * inspect the same objects without leaving a note. A test seeds its data first, runs the start and
 * then checks the outcome.
 */
#include "desktop/single_instance.h"
#include "l10n/app_localizations.h"
#include "l10n/message_registry.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/global_state.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "storage/credential_store.h"
#include "storage/database.h"
#include "storage/migration.h"
#include "storage/preferences.h"
#include "storage/storage_rows.h"
#include "storage/temp_folder.h"
#include "storage/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::await;

constexpr int kVersion = 13;

// One start of the program over a home folder of the test's own. The stored-data services are made on
// first use, so the test sees whether the start-up reached them at all.
class Startup : public ::testing::Test {
protected:
    // The loaded language is held process-wide, so it is reset before and after each test;
    // otherwise a ru_RU left by one test could decide what another finds.
    Startup() { AppLocalizations::resetForTests(); }
    ~Startup() override { AppLocalizations::resetForTests(); }

    Preferences& prefs() {
        if (!m_preferences)
            m_preferences = std::make_unique<Preferences>(
                [path = home.file(QStringLiteral("preferences.json"))] { return test::readyPath(path); },
                credentials);
        return *m_preferences;
    }
    Database& db() {
        if (!m_database)
            m_database = std::make_unique<Database>(
                [path = home.file(QStringLiteral("database.sqlite"))] { return test::readyPath(path); });
        return *m_database;
    }
    // Builds on prefs() directly, so asking for the migration brings up the preferences too but
    // adds just one name to `reached`.
    Migration& mig() {
        if (!m_migration)
            m_migration =
                std::make_unique<Migration>(prefs(), [path = home.home()] { return test::readyPath(path); });
        return *m_migration;
    }

    // Runs while the fixture is still being constructed, as the initializer of `state`, before the
    // three service pointers exist. The callbacks may therefore capture `this`, but those that use
    // the pointers must not be called until construction is done.
    StartupServices services() {
        StartupServices s;
        s.preferences = [this]() -> Preferences& {
            reached << QStringLiteral("preferences");
            return prefs();
        };
        s.migration = [this]() -> Migration& {
            reached << QStringLiteral("migration");
            return mig();
        };
        s.database = [this]() -> Database& {
            reached << QStringLiteral("database");
            return db();
        };
        s.brightness = [] { return Brightness::dark; };
        s.packageInfo = []() -> QCoro::Task<PackageInfo> {
            co_return PackageInfo{QStringLiteral("Velyn"), QStringLiteral("2.4.1"), QStringLiteral("241")};
        };
        s.systemLocales = [] {
            return SystemLocales{{Locale(QStringLiteral("ja"))}, Locale(QStringLiteral("en"))};
        };
        s.lockFilePath = [this] { return test::readyPath(home.file(QStringLiteral("Velyn.lock"))); };
        s.showRequestFilePath = [this] { return test::readyPath(home.file(QStringLiteral("Velyn.show"))); };
        s.temporaryFolderPath = [this] { return test::readyPath(temporaryFolder()); };
        // Stays unset when init ends before the window is reached; a second call would overwrite
        // the first.
        s.initWindow = [this](int version, WindowProps props) -> QCoro::Task<void> {
            windowSetUp.emplace(version, props);
            co_return;
        };
        // Counts instead of exiting, so control comes back to init, which then has to leave by an
        // exception.
        s.endProcess = [this] { ++endedProcess; };
        return s;
    }

    std::unique_ptr<ProviderContainer> start() {
        auto container = await(state.init(kVersion));
        // Let the profile list's write reach the database before anything is torn down.
        const Query<Profile> all = db().profilesDao().all();
        await(db().get(all));
        return container;
    }

    // A key that is absent reads as an empty string, so a test cannot tell it from stored empty
    // text.
    QString stored(const char* key) {
        return await(prefs().sharedStore())->getString(QLatin1String(key)).value_or(QString());
    }
    QString temporaryFolder() const { return home.root() + QStringLiteral("/tmp/Velyn-1000"); }
    // A profile download that an earlier run was killed in the middle of.
    QString leftOverDownload() {
        const QString path = temporaryFolder() + QStringLiteral("/temp0123");
        await(TempFolder::write(path, "proxies: [{password: secret}]"));
        return path;
    }

    QString languageName() const { return l10n::MessageRegistry::instance().currentLanguageName(); }

    test::TempHome home;
    MemoryCredentialStore credentials;
    QStringList reached;
    std::optional<std::pair<int, WindowProps>> windowSetUp;
    int endedProcess = 0;
    GlobalState state{services()};

private:
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<Migration> m_migration;
};

TEST_F(Startup, AFirstStartHoldsTheDefaultsAndStoresThemWithTheDataVersion) {
    auto container = start();

    EXPECT_EQ(container->read(configProvider), Config{});
    // Compared as parsed JSON, so spacing and key order do not matter.
    EXPECT_EQ(parseJson(stored(PreferenceKeys::config)), toJson(Config{}));
    EXPECT_EQ(await(prefs().getVersion()), Migration::currentVersion);
    EXPECT_TRUE(container->read(profilesProvider).isEmpty());

    EXPECT_FALSE(state.isPre());
    EXPECT_EQ(state.packageInfo().version, QStringLiteral("2.4.1"));
    EXPECT_EQ(container->read(systemBrightnessProvider), Brightness::dark);
    EXPECT_EQ(container->read(versionProvider), kVersion);
    EXPECT_EQ(container->read(coreStatusProvider), CoreStatus::connecting);
    EXPECT_EQ(container->read(logsProvider).maxLength(), 1000);
    EXPECT_EQ(container->read(requestsProvider).maxLength(), 1000);
    EXPECT_EQ(container->read(trafficsProvider).maxLength(), 30);
    EXPECT_EQ(languageName(), QStringLiteral("ja")) << "without a stored language the system's is loaded";
    ASSERT_TRUE(windowSetUp);
    EXPECT_EQ(windowSetUp->first, kVersion);
    EXPECT_EQ(windowSetUp->second, WindowProps{});
    EXPECT_EQ(endedProcess, 0);
}

TEST_F(Startup, AStoredDocumentAndTheStoredProfilesSeedTheStateExactly) {
    Config saved;
    saved.currentProfileId = 2;
    saved.overrideDns = true;
    saved.appSettingProps.locale = QStringLiteral("ru_RU");
    saved.appSettingProps.autoRun = true;
    saved.windowProps.width = 900;
    saved.windowProps.height = 700;
    saved.patchClashConfig.mixedPort = 7899;
    ASSERT_TRUE(await(prefs().saveConfig(saved)));
    // Stores the data version as current, which is the condition for the unchanged text expected
    // below.
    await(prefs().setVersion());
    const QString storedText = stored(PreferenceKeys::config);
    // Stored with 2 before 1, so a load that sorted by id would show up in the order checked
    // below.
    await(db().profilesDao().setAll({test::profileWith(2), test::profileWith(1)}));

    auto container = start();

    EXPECT_EQ(container->read(configProvider), saved);
    EXPECT_EQ(stored(PreferenceKeys::config), storedText) << "a current document is not written again";
    const QList<Profile> profiles = container->read(profilesProvider);
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_EQ(profiles[0].id, 2);
    EXPECT_EQ(profiles[1].id, 1);
    // The id 2 in the document is looked up in the loaded profile list, so both stores have to be
    // in place by now.
    EXPECT_EQ(container->read(currentProfileProvider)->id, 2);
    EXPECT_EQ(languageName(), QStringLiteral("ru_RU"));
    ASSERT_TRUE(windowSetUp);
    EXPECT_EQ(windowSetUp->second, saved.windowProps);
}

TEST_F(Startup, TheStartRemovesTheTemporaryFilesThatAKilledRunLeft) {
    const QString leftOver = leftOverDownload();
    auto container = start();
    EXPECT_FALSE(QFile::exists(leftOver));
    // The folder itself goes too, not just the file in it.
    EXPECT_FALSE(QFileInfo::exists(temporaryFolder()));
}

TEST_F(Startup, ASecondInstanceHandsOverAndTouchesNoStoredData) {
    // The other instance is played by a second lock object in this same process; it has to live
    // until the test ends, or init would get the lock.
    SingleInstanceLock running(home.file(QStringLiteral("Velyn.lock")));
    ASSERT_EQ(running.acquire(), LockOutcome::acquired);
    // The running instance's download in progress is its own.
    const QString downloading = leftOverDownload();

    EXPECT_THROW(await(state.init(kVersion)), HandedOverError);

    EXPECT_EQ(endedProcess, 1);
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("Velyn.show"))))
        << "the running instance is asked to show";
    EXPECT_TRUE(reached.isEmpty()) << reached.join(QStringLiteral(", ")).toStdString();
    // entryList sorts by name, so the lock file comes before the show request. Comparing the exact
    // list also rules out preferences.json and database.sqlite, the files the stored-data services
    // are pointed at.
    const QStringList files = QDir(home.home()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    EXPECT_EQ(files, (QStringList{QStringLiteral("Velyn.lock"), QStringLiteral("Velyn.show")}));
    EXPECT_TRUE(QFile::exists(downloading));
    EXPECT_FALSE(windowSetUp);
}

TEST_F(Startup, TheRunningInstanceKeepsTheLock) {
    auto container = start();
    ASSERT_FALSE(reached.isEmpty());
    // init has returned by now, so a lock held just for its duration would already be free.
    SingleInstanceLock other(home.file(QStringLiteral("Velyn.lock")));
    EXPECT_EQ(other.acquire(), LockOutcome::heldByAnotherInstance) << "held for the rest of the process";
}

TEST_F(Startup, DamagedStoredDataFailsTheStartAndInitRunsOnce) {
    // The version is set as current so that the failure comes from the document alone: overrideDns
    // is a boolean, and the text yes is not accepted for it.
    await(prefs().setVersion());
    await(prefs().sharedStore())
        ->setString(QLatin1String(PreferenceKeys::config), QStringLiteral(R"({"overrideDns": "yes"})"));
    EXPECT_THROW(await(state.init(kVersion)), MigrationError);
    // A failed run uses up the one init a GlobalState allows, so the same damaged data now gives a
    // different error.
    EXPECT_THROW(await(state.init(kVersion)), std::logic_error);
}

} // namespace
} // namespace velyn
