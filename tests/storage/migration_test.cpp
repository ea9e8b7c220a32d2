/*
 * Runs the migration of stored settings over real files in a temporary home and checks what ends
 * up in the preferences, the database and the profile and script files. The fixture builds its
 * objects over fixed paths, so calling start() again acts as a restart that finds the data of the
 * run before. A test seeds the preferences through the shared store and then calls migrate(),
 * which passes the document and a store step to the migration. That step can be replaced, to see
 * whether it runs or to make it fail.
 */
#include "storage/migration.h"

#include "storage/credential_store.h"
#include "storage/database.h"
#include "storage/file_ext.h"
#include "storage/preferences.h"
#include "storage_rows.h"
#include "temp_home.h"

#include <QDir>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::await;
using test::readAll;

// The odd items each serve a check: s2 has no label and is dropped, "shared" names both a script
// and a profile, "nobody" names no rule, and the last profile has no identifier. Durations are in
// microseconds, so 86400000000 is 24 hours.
const char* firstLayoutDocument = R"({
  "isAccessControl": true,
  "accessControl": {"mode": "acceptSelected", "acceptList": ["com.example.a"]},
  "vpnProps": {"enable": false},
  "dav": {"uri": "https://dav.example", "user": "u", "password": "pw"},
  "appSetting": {"locale": "en", "recoveryStrategy": "override"},
  "proxiesStyle": {"type": "list"},
  "overrideDns": true,
  "scripts": [
    {"id": "s1", "label": "Script one", "content": "function main(c) { return c; }"},
    {"id": "s2", "content": "a script without a label"},
    {"id": "shared", "label": "Shared", "content": "// shared"}
  ],
  "rules": [{"id": "r1", "value": "DOMAIN,a.example,REJECT"}],
  "profiles": [
    {"id": "p1", "label": "Work", "url": "https://sub.example/1", "autoUpdateDuration": 86400000000,
     "selectedMap": {"G": "n1"}, "unfoldSet": ["G"], "lastUpdateDate": "2024-03-05T09:07:02.000",
     "overwrite": {"type": "standard", "standardOverwrite": {
        "addedRules": [{"id": "r2", "value": "DOMAIN,b.example,DIRECT"}], "disabledRuleIds": ["r1", "nobody"]}}},
    {"id": "shared", "label": "Home", "autoUpdateDuration": 3600000000,
     "overwrite": {"type": "script", "scriptOverwrite": {"scriptId": "s1"}}},
    {"label": "a profile without an identifier", "autoUpdateDuration": 1}
  ],
  "currentProfileId": "p1"
})";

class MigrationTest : public ::testing::Test {
protected:
    MigrationTest() { start(); }

    // One start of the program: fresh objects over the same files.
    void start() {
        // The old objects go before any new one is made, the migration first because it was built
        // from *preferences. What the new objects know of the earlier run then comes from the
        // files and from credentials, which is not reset.
        migration.reset();
        database.reset();
        preferences.reset();
        preferences = std::make_unique<Preferences>(
            [path = home.file(QStringLiteral("preferences.json"))] { return test::readyPath(path); },
            credentials);
        database = std::make_unique<Database>(
            [path = home.file(QStringLiteral("database.sqlite"))] { return test::readyPath(path); });
        migration =
            std::make_unique<Migration>(*preferences, [path = home.home()] { return test::readyPath(path); });
    }

    Config migrate(Migration::StoreStep store = {}) {
        // An empty step selects the real one. It is made anew for each call, because start()
        // replaces the database and preferences it is built from.
        if (!store)
            store = Migration::storeStep(*database, *preferences);
        return await(migration->migrationIfNeeded(await(preferences->getConfigMap()), store));
    }

    // Leaves the version key alone: without one the store counts as version 0, and after
    // setVersion() it stays at 1. Only p1 gets a YAML file, so the tests can tell a copied file
    // from one that never existed.
    void storeFirstLayout() {
        KeyValueStore* store = await(preferences->sharedStore());
        store->setString(QLatin1String(PreferenceKeys::config), QString::fromUtf8(firstLayoutDocument));
        store->setString(QLatin1String(PreferenceKeys::clashConfig),
                         QStringLiteral(R"({"mixed-port": 7891})"));
        await(FileExt::safeWriteAsString(home.file(QStringLiteral("profiles/p1.yaml")),
                                         QStringLiteral("proxies: [p1]")));
    }

    QString storedText(const char* key) {
        // A missing key and an empty text look the same to the caller.
        return await(preferences->sharedStore())->getString(QLatin1String(key)).value_or(QString());
    }
    QList<Profile> profiles() { return await(database->get(database->profilesDao().all())); }
    QList<Script> scripts() { return await(database->get(database->scriptsDao().all())); }
    QList<Rule> rulesFor(qint64 id) { return await(database->get(database->rulesDao().allAddedRules(id))); }
    QList<SqlRow> links() {
        // Reads the table itself to see the row keys, which rulesFor() does not show. The order by
        // rowid gives the order of insertion, on which the comparison of keys relies.
        return await(database->connection().select(
            {QStringLiteral("SELECT * FROM profile_rule_mapping ORDER BY rowid"), {}}));
    }

    // Members are destroyed in reverse order, so the objects below are gone before the home
    // directory and the credential store they work with.
    test::TempHome home;
    MemoryCredentialStore credentials;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<Database> database;
    std::unique_ptr<Migration> migration;
};

TEST_F(MigrationTest, AFirstStartStoresTheDefaultDocumentAndTheVersion) {
    const Config config = migrate();
    EXPECT_EQ(config, Config{});
    EXPECT_EQ(await(preferences->getVersion()), 1);
    // storedVersion() still gives the version found at the start, 0, although 1 has been stored by
    // now.
    EXPECT_EQ(migration->storedVersion(), 0);
    EXPECT_EQ(parseJson(storedText(PreferenceKeys::config)), toJson(Config{}));
    EXPECT_TRUE(profiles().isEmpty());
}

TEST_F(MigrationTest, LegacyCoreSettingsWithoutADocumentAreLeftAlone) {
    await(preferences->sharedStore())
        ->setString(QLatin1String(PreferenceKeys::clashConfig), QStringLiteral(R"({"mixed-port": 7891})"));
    // With no settings document there is nothing to merge the core settings into, so the defaults
    // come back and the legacy key is kept, unlike after a conversion.
    EXPECT_EQ(migrate(), Config{});
    EXPECT_EQ(await(preferences->getClashConfigMap()), Json::parse(R"({"mixed-port": 7891})"));
}

TEST_F(MigrationTest, ACurrentDocumentIsReadAsItIsWithoutWriting) {
    Config saved;
    saved.overrideDns = true;
    await(preferences->saveConfig(saved));
    await(preferences->setVersion());
    bool stored = false;
    // The version is already 1, so this step must not run; if it did, the flag would show it.
    EXPECT_EQ(migrate([&](MigrationData) -> QCoro::Task<Config> {
                  stored = true;
                  co_return Config{};
              }),
              saved);
    EXPECT_FALSE(stored);
}

TEST_F(MigrationTest, ADamagedCurrentDocumentIsRefusedUnlessItHasTheFirstLayout) {
    await(preferences->setVersion());
    await(preferences->sharedStore())
        ->setString(QLatin1String(PreferenceKeys::config), QStringLiteral(R"({"overrideDns": "yes"})"));
    try {
        // Caught by hand instead of with EXPECT_THROW, because the text of the error is checked
        // too.
        migrate();
        ADD_FAILURE() << "a damaged document was taken";
    } catch (const MigrationError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QString::fromUtf8(Migration::damagedDataText));
    }
    EXPECT_EQ(storedText(PreferenceKeys::config), QStringLiteral(R"({"overrideDns": "yes"})"));

    storeFirstLayout();
    // The version is still 1 here, so it is the layout of the document, not the version, that
    // leads to the conversion.
    await(preferences->sharedStore())
        ->setString(QLatin1String(PreferenceKeys::config),
                    QString::fromUtf8(firstLayoutDocument)
                        .replace(QStringLiteral("\"overrideDns\": true"),
                                 QStringLiteral("\"overrideDns\": \"yes\"")));
    EXPECT_THROW(migrate(), std::exception); // converted like version 0, and the reader still refuses it
    await(preferences->sharedStore())
        ->setString(QLatin1String(PreferenceKeys::config), QString::fromUtf8(firstLayoutDocument));
    EXPECT_EQ(migrate().appSettingProps.locale, QStringLiteral("en"));
}

TEST_F(MigrationTest, AnotherVersionIsReadAsItIsAndBecomesTheCurrentOne) {
    // Version 2 is neither the unset 0 nor the current 1; the stored number is expected to go down
    // to 1.
    await(preferences->sharedStore())->setInt(QLatin1String(PreferenceKeys::version), 2);
    await(preferences->sharedStore())
        ->setString(QLatin1String(PreferenceKeys::config), QStringLiteral(R"({"overrideDns": true})"));
    EXPECT_TRUE(migrate().overrideDns);
    EXPECT_EQ(await(preferences->getVersion()), 1);
}

TEST_F(MigrationTest, TheFirstLayoutBecomesConsistentRowsFilesAndSettings) {
    storeFirstLayout();
    const Config config = migrate();

    // Settings under their new keys.
    EXPECT_EQ(config.appSettingProps.locale, QStringLiteral("en"));
    EXPECT_EQ(config.appSettingProps.restoreStrategy, RestoreStrategy::override);
    EXPECT_EQ(config.proxiesStyleProps.type, ProxiesType::list);
    EXPECT_FALSE(config.vpnProps.enable);
    // The old top-level isAccessControl and accessControl are now one object inside vpnProps.
    EXPECT_TRUE(config.vpnProps.accessControlProps.enable);
    EXPECT_EQ(config.vpnProps.accessControlProps.mode, AccessControlMode::acceptSelected);
    ASSERT_TRUE(config.davProps);
    EXPECT_EQ(config.davProps->password, QStringLiteral("pw"));
    EXPECT_TRUE(config.overrideDns);
    // The port comes from the separate legacy core settings, which the conversion merges into the
    // document.
    EXPECT_EQ(toJson(config.patchClashConfig)["mixed-port"], 7891);

    // Profiles, with their files copied under the new identifiers.
    const QList<Profile> stored = profiles();
    ASSERT_EQ(stored.size(), 2);
    // Told apart by label, since the new identifiers are not known beforehand and the order of the
    // rows does not matter here.
    const Profile& work = stored[0].label == QStringLiteral("Work") ? stored[0] : stored[1];
    const Profile& homeProfile = stored[0].label == QStringLiteral("Work") ? stored[1] : stored[0];
    EXPECT_EQ(config.currentProfileId, work.id);
    EXPECT_EQ(work.selectedMap.value(QStringLiteral("G")), QStringLiteral("n1"));
    EXPECT_EQ(work.autoUpdateDuration, std::chrono::hours(24));
    EXPECT_EQ(work.lastUpdateDate, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));
    EXPECT_EQ(readAll(home.file(QStringLiteral("profiles/%1.yaml").arg(work.id))),
              QByteArray("proxies: [p1]"));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("profiles/p1.yaml"))));
    // Home had no file under its old identifier, so none may appear under the new one.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("profiles/%1.yaml").arg(homeProfile.id))));

    // Scripts: the one without a label is dropped; a script and a profile with one old identifier share the
    // new one.
    const QList<Script> storedScripts = scripts();
    ASSERT_EQ(storedScripts.size(), 2);
    const Script& one =
        storedScripts[0].label == QStringLiteral("Script one") ? storedScripts[0] : storedScripts[1];
    const Script& shared =
        storedScripts[0].label == QStringLiteral("Script one") ? storedScripts[1] : storedScripts[0];
    EXPECT_EQ(shared.id, homeProfile.id);
    EXPECT_EQ(homeProfile.overwriteType, OverwriteType::script);
    EXPECT_EQ(homeProfile.scriptId, one.id);
    EXPECT_EQ(readAll(home.file(QStringLiteral("scripts/%1.js").arg(one.id))),
              QByteArray("function main(c) { return c; }"));
    EXPECT_EQ(QDir(home.file(QStringLiteral("scripts"))).entryList(QDir::Files).size(), 2);

    // Rules and links: r1 for every profile but switched off in Work, r2 added to Work; "nobody" dropped.
    const QList<Rule> workRules = rulesFor(work.id);
    ASSERT_EQ(workRules.size(), 1);
    EXPECT_EQ(workRules.first().value, QStringLiteral("DOMAIN,b.example,DIRECT"));
    const QList<Rule> homeRules = rulesFor(homeProfile.id);
    ASSERT_EQ(homeRules.size(), 1);
    EXPECT_EQ(homeRules.first().value, QStringLiteral("DOMAIN,a.example,REJECT"));
    // With Work as 5, r1 as 10 and r2 as 11, the keys are "10" for the link to every profile, then
    // "5_11_added" and "5_10_disabled".
    QStringList keys;
    for (const SqlRow& row : links())
        keys << std::get<QString>(row[u"id"]);
    EXPECT_EQ(keys, (QStringList{QString::number(homeRules.first().id),
                                 QStringLiteral("%1_%2_added").arg(work.id).arg(workRules.first().id),
                                 QStringLiteral("%1_%2_disabled").arg(work.id).arg(homeRules.first().id)}));

    // The stored document: current layout, no password, no legacy core settings left.
    const QString document = storedText(PreferenceKeys::config);
    EXPECT_FALSE(document.contains(QStringLiteral("pw")));
    EXPECT_TRUE(Migration::isCurrentLayout(parseJson(document)));
    EXPECT_EQ(credentials.secrets().value(QLatin1String(davPasswordCredentialKey)), QStringLiteral("pw"));
    EXPECT_EQ(await(preferences->getClashConfigMap()), std::nullopt);
    EXPECT_EQ(await(preferences->getVersion()), 1);

    // A second start reads what the first stored and changes nothing.
    const QByteArray preferencesFile = readAll(home.file(QStringLiteral("preferences.json")));
    start();
    EXPECT_EQ(migrate(), config);
    EXPECT_EQ(profiles(), stored);
    EXPECT_EQ(readAll(home.file(QStringLiteral("preferences.json"))), preferencesFile);
}

TEST_F(MigrationTest, AnInterruptedMigrationLosesNothingAndCompletesNextTime) {
    storeFirstLayout();
    const QString before = storedText(PreferenceKeys::config);
    // The co_return is never reached, but it makes the lambda a coroutine: the exception is then
    // held by the task and thrown where it is awaited, not where the step is called.
    EXPECT_THROW(migrate([](MigrationData) -> QCoro::Task<Config> {
                     throw std::runtime_error("disk full");
                     co_return Config{};
                 }),
                 std::runtime_error);
    EXPECT_EQ(await(preferences->getVersion()), 0);
    EXPECT_EQ(storedText(PreferenceKeys::config), before);
    EXPECT_EQ(await(preferences->getClashConfigMap()), Json::parse(R"({"mixed-port": 7891})"));

    // The database refuses the rows: the document stays in the first layout.
    start();
    QFile::remove(home.file(QStringLiteral("database.sqlite")));
    // A directory in place of the file cannot be opened as a database, so this time the real store
    // step is the one that fails.
    QDir().mkpath(home.file(QStringLiteral("database.sqlite")));
    EXPECT_THROW(migrate(), std::exception);
    EXPECT_EQ(storedText(PreferenceKeys::config), before);
    QDir().rmdir(home.file(QStringLiteral("database.sqlite")));

    start();
    const Config config = migrate();
    EXPECT_EQ(toJson(config.patchClashConfig)["mixed-port"], 7891);
    // Two of each, as after an undisturbed run: the failed attempts have left no duplicates
    // behind.
    EXPECT_EQ(profiles().size(), 2);
    EXPECT_EQ(scripts().size(), 2);
    EXPECT_EQ(await(preferences->getVersion()), 1);
}

TEST_F(MigrationTest, ADocumentAlreadyInTheCurrentLayoutIsNotConvertedAgain) {
    Config saved;
    saved.currentProfileId = 42;
    saved.appSettingProps.locale = QStringLiteral("ja");
    await(preferences->saveConfig(saved)); // the version could not be written afterwards
    // The version still reads 0 here, as it does before a conversion, so the layout has to decide.
    // The identifier 42 must come back as it is and not be exchanged for a new one.
    const Config config = migrate();
    EXPECT_EQ(config, saved);
    EXPECT_EQ(await(preferences->getVersion()), 1);
}

TEST_F(MigrationTest, TheConversionRunsOnAWorkerAndFailsOnMalformedItems) {
    // A script without a label or a profile without an identifier is merely dropped, as the
    // first-layout document shows. The items here are different: one of them makes the whole
    // conversion fail, and each kind of failure arrives as a MigrationError.
    const std::pair<const char*, const char*> cases[] = {
        {"a rule without identifier", R"({"proxiesStyle": {}, "rules": [{"value": "DOMAIN,a,DIRECT"}]})"},
        {"a list item that is not an object", R"({"proxiesStyle": {}, "profiles": [1]})"},
        {"a script label of another type",
         R"({"proxiesStyle": {}, "scripts": [{"id": "s", "label": 1, "content": ""}]})"},
        {"a profile its reader refuses", R"({"proxiesStyle": {}, "profiles": [{"id": "p"}]})"},
    };
    for (const auto& [name, document] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(await(migration->oldToNowTask(Json::parse(document))), MigrationError);
    }
}

} // namespace
} // namespace velyn
