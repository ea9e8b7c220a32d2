/*
 * Checks the settings file: values, version and document survive a reopening, the WebDAV password
 * stays out of the file, and failed writes or unreadable content leave the stored data as it was.
 * Most checks call open() again, which makes a new Preferences over the same file, so that they
 * see what was written and not what an object remembers. The credential store lives in memory and
 * is shared by all instances of a test, so a reopened document can get its password back.
 */
#include "storage/preferences.h"

#include "models/config.h"
#include "storage/credential_store.h"
#include "support/async.h"
#include "temp_home.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::await;
using test::readAll;

// Taking the path by value lets the coroutine own it, whatever becomes of the caller's string.
QCoro::Task<QString> readyPath(QString path) {
    co_return path;
}

class PreferencesTest : public ::testing::Test {
protected:
    QString file() const { return dir.filePath(QStringLiteral("preferences.json")); }

    std::unique_ptr<Preferences> open() {
        return std::make_unique<Preferences>([path = file()] { return readyPath(path); }, credentials);
    }

    void storeRaw(const QByteArray& content) {
        QFile raw(file());
        // A failed assertion leaves only this helper, not the test that called it. The file is
        // flushed and closed when raw goes out of scope.
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
        raw.write(content);
    }

    // Writes through the key-value store and so bypasses saveConfigJson(): the text may be
    // malformed or hold a password, and it reaches the file unchanged.
    void storeText(const char* key, const QString& text) {
        auto preferences = open();
        await(preferences->sharedStore())->setString(QLatin1String(key), text);
    }

    QTemporaryDir dir;
    MemoryCredentialStore credentials;
};

TEST_F(PreferencesTest, AFreshStoreIsOpenEmptyAndOwnerOnly) {
    auto preferences = open();
    EXPECT_TRUE(await(preferences->isInit()));
    EXPECT_EQ(await(preferences->getConfigMap()), std::nullopt);
    EXPECT_EQ(await(preferences->getVersion()), 0);
    // Nothing has been written by the test, so the file and its permissions come from opening the
    // store.
    EXPECT_EQ(test::permissionsOf(file()), test::ownerOnlyFile());
}

TEST_F(PreferencesTest, ADocumentThatIsNotAJsonObjectReadsAsNothing) {
    // Being valid JSON is not enough: [1, 2] and "text" both parse, but neither is an object, so
    // they read as nothing just like broken text.
    for (const QString& text : {QStringLiteral("[1, 2]"), QStringLiteral("not json {"),
                                QStringLiteral("\"text\""), QStringLiteral("")}) {
        storeText(PreferenceKeys::config, text);
        EXPECT_EQ(await(open()->getConfigMap()), std::nullopt) << text.toStdString();
        storeText(PreferenceKeys::clashConfig, text);
        EXPECT_EQ(await(open()->getClashConfigMap()), std::nullopt) << text.toStdString();
    }
}

TEST_F(PreferencesTest, TheVersionIsTypedAndKeptAcrossRuns) {
    await(open()->setVersion());
    EXPECT_EQ(await(open()->getVersion()), 1);

    // The text "1" is not taken for the number 1, nor does it fall back to 0 as a missing version
    // does; the wrong type is an error.
    storeText(PreferenceKeys::version, QStringLiteral("1"));
    EXPECT_THROW(await(open()->getVersion()), PreferencesError);
}

TEST_F(PreferencesTest, ValuesKeepTheirTypesAcrossRuns) {
    {
        auto preferences = open();
        KeyValueStore* store = await(preferences->sharedStore());
        store->setBool(QLatin1String(PreferenceKeys::rememberEmail), true);
        store->setString(QLatin1String(PreferenceKeys::savedEmail), QStringLiteral("a@b.c"));
        // A text that looks like a number has to come back as text, and the integer below needs 64
        // bits.
        store->setString(QLatin1String(PreferenceKeys::deviceId), QStringLiteral("1"));
        store->setInt(QStringLiteral("big"), 7421806616956936192);
    }
    auto preferences = open();
    KeyValueStore* store = await(preferences->sharedStore());
    EXPECT_EQ(store->getBool(QLatin1String(PreferenceKeys::rememberEmail)), true);
    EXPECT_EQ(store->getString(QLatin1String(PreferenceKeys::savedEmail)), QStringLiteral("a@b.c"));
    EXPECT_EQ(store->getString(QLatin1String(PreferenceKeys::deviceId)), QStringLiteral("1"));
    EXPECT_EQ(store->getInt(QStringLiteral("big")), 7421806616956936192);
    // A plain getter answers a value of another type with nullopt, while getVersion() throws.
    EXPECT_EQ(store->getBool(QLatin1String(PreferenceKeys::savedEmail)), std::nullopt);
    store->remove(QLatin1String(PreferenceKeys::rememberEmail));
    // The first instance is still alive here, so the removal must have reached the file at once
    // and not when the store is closed.
    EXPECT_FALSE(await(open()->sharedStore())->contains(QLatin1String(PreferenceKeys::rememberEmail)));
}

TEST_F(PreferencesTest, TheWebDavPasswordGoesToTheCredentialStoreAndComesBack) {
    // Holds a large integer, a fraction, a list and nested objects, to show that the document
    // survives unchanged. The password is handed over separately and is absent from the document.
    const Json document = Json::parse(R"({"currentProfileId": 7421806616956936192, "overrideDns": false,
        "hotKeyActions": [{"action": "start", "key": 4}], "themeProps": {"textScale": {"scale": 1.5}},
        "davProps": {"uri": "https://dav.example", "user": "u", "fileName": "backup.zip"}})");
    EXPECT_TRUE(await(open()->saveConfigJson(document, QStringLiteral("s3cret"))));

    EXPECT_FALSE(readAll(file()).contains("s3cret"));
    EXPECT_EQ(credentials.secrets().value(QLatin1String(davPasswordCredentialKey)), QStringLiteral("s3cret"));

    // Reading puts the password from the credential store back into davProps.
    Json expected = document;
    expected["davProps"]["password"] = "s3cret";
    EXPECT_EQ(await(open()->getConfigMap()), expected);
}

TEST_F(PreferencesTest, ASavedSettingsDocumentReadsBackEqual) {
    Config config;
    config.currentProfileId = 7421806616956936192;
    config.overrideDns = true;
    config.davProps = DAVProps{QStringLiteral("https://dav.example"), QStringLiteral("u"),
                               QStringLiteral("pässword"), QStringLiteral("backup.zip")};
    config.appSettingProps.locale = QStringLiteral("ru");
    EXPECT_TRUE(await(open()->saveConfig(config)));
    EXPECT_FALSE(readAll(file()).contains("pässword"));
    EXPECT_EQ(Config::realFromJson(*await(open()->getConfigMap())), config);
    // The raw document is compared as well, since Config would not show a key that its reader
    // ignores.
    EXPECT_EQ(*await(open()->getConfigMap()), [&] {
        Json expected = toJson(config);
        expected["davProps"]["password"] = "pässword";
        return expected;
    }());
}

TEST_F(PreferencesTest, APasswordInsideTheDocumentNeverReachesTheFile) {
    const Json document = Json::parse(R"({"davProps": {"uri": "x", "user": "u", "password": "inline"}})");
    // No separate password is passed, so the one in the document has to be taken out and moved to
    // the credential store.
    EXPECT_TRUE(await(open()->saveConfigJson(document)));
    EXPECT_FALSE(readAll(file()).contains("inline"));
    EXPECT_EQ(credentials.secrets().value(QLatin1String(davPasswordCredentialKey)), QStringLiteral("inline"));
}

TEST_F(PreferencesTest, APasswordStoredInTheClearIsMovedAtTheFirstRead) {
    storeText(PreferenceKeys::config,
              QStringLiteral(R"({"davProps":{"uri":"x","user":"u","password":"old"}})"));
    // This read also writes: it moves the password to the credential store and stores the document
    // without it.
    const auto map = await(open()->getConfigMap());
    ASSERT_TRUE(map);
    EXPECT_EQ((*map)["davProps"]["password"], "old");
    EXPECT_FALSE(readAll(file()).contains("old"));
    EXPECT_EQ(credentials.secrets().value(QLatin1String(davPasswordCredentialKey)), QStringLiteral("old"));
    // The second read finds no password in the file and must still give the same map.
    EXPECT_EQ(await(open()->getConfigMap()), map);
}

TEST_F(PreferencesTest, TheCredentialStoreWinsOverAStalePasswordInTheClear) {
    await(credentials.write(QLatin1String(davPasswordCredentialKey), QStringLiteral("current")));
    storeText(PreferenceKeys::config,
              QStringLiteral(R"({"davProps":{"uri":"x","user":"u","password":"stale"}})"));
    // The newer secret is used and not overwritten, and the old one is still removed from the
    // file.
    EXPECT_EQ((*await(open()->getConfigMap()))["davProps"]["password"], "current");
    EXPECT_FALSE(readAll(file()).contains("stale"));
    EXPECT_EQ(credentials.secrets().value(QLatin1String(davPasswordCredentialKey)),
              QStringLiteral("current"));
}

TEST_F(PreferencesTest, AFailedWriteReachesTheCallerAndKeepsTheStoredFile) {
    await(open()->saveConfigJson(Json::parse(R"({"overrideDns": true})")));
    const QByteArray before = readAll(file());
    {
        auto preferences = open();
        // The limit is far below the 4096 characters to be written. It ends with this scope,
        // before the file is compared.
        test::FileSizeLimit full(16);
        const Json large = {{"hosts", std::string(4096, 'h')}};
        EXPECT_THROW(await(preferences->saveConfigJson(large)), PreferencesError);
    }
    EXPECT_EQ(readAll(file()), before);
}

// A value the disk refused is not held on to: reads give the stored value, and a later write of another
// key, which stores the whole file, does not carry it there. Writing the stored value again writes nothing,
// so it works on a full disk.
TEST_F(PreferencesTest, AFailedWriteLeavesTheStoredValueInMemory) {
    const QString key = QLatin1String(PreferenceKeys::config);
    // The two rounds cover a key that had a value and one that had none; in the second, a refused
    // write must leave the key absent.
    for (const std::optional<QString>& before : {std::optional<QString>(QStringLiteral("stored")),
                                                 std::optional<QString>()}) {
        auto preferences = open();
        KeyValueStore* store = await(preferences->sharedStore());
        ASSERT_NE(store, nullptr);
        // The second round opens the file that the first one left with "stored" in it, so the key
        // is cleared to begin without a value.
        store->remove(key);
        if (before)
            store->setString(key, *before);
        {
            test::FileSizeLimit full(16);
            EXPECT_THROW(store->setString(key, QString(4096, QLatin1Char('x'))), PreferencesError);
            EXPECT_EQ(store->getString(key), before);
            if (before)
                EXPECT_NO_THROW(store->setString(key, *before));
            else
                EXPECT_NO_THROW(store->remove(key));
        }
        // The limit is lifted by now, so this write succeeds and would carry the refused text
        // along if it were still in memory.
        store->setInt(QLatin1String(PreferenceKeys::version), 1);
        EXPECT_FALSE(readAll(file()).contains("xxxx")) << before.value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_EQ(store->getString(key), before);
    }
}

TEST_F(PreferencesTest, TheLegacyCoreSettingsAreReadAndCleared) {
    storeText(PreferenceKeys::clashConfig, QStringLiteral(R"({"mixed-port": 7891})"));
    auto preferences = open();
    EXPECT_EQ(await(preferences->getClashConfigMap()), Json::parse(R"({"mixed-port": 7891})"));
    await(preferences->clearClashConfig());
    EXPECT_EQ(await(open()->getClashConfigMap()), std::nullopt);
}

TEST_F(PreferencesTest, AnUnreadableStoreDoesNothingAndLeavesTheFileAlone) {
    storeRaw("{ this is not a settings file");
    auto preferences = open();
    EXPECT_FALSE(await(preferences->isInit()));
    EXPECT_EQ(await(preferences->getConfigMap()), std::nullopt);
    EXPECT_EQ(await(preferences->getVersion()), 0);
    // Saving reports false, while the two calls below have no result and just do nothing. None of
    // them throws or replaces the unreadable content.
    EXPECT_FALSE(await(preferences->saveConfigJson(Json::object())));
    await(preferences->setVersion());
    await(preferences->clearClashConfig());
    EXPECT_EQ(readAll(file()), QByteArray("{ this is not a settings file"));
    // Callers of sharedStore() have to expect a null pointer.
    EXPECT_EQ(await(preferences->sharedStore()), nullptr);

    // Once the file has been cleared, a user that opens the store itself gets a working one.
    QFile::remove(file());
    // sharedStore() tries to open the file again, whereas isInit() keeps the answer of the first
    // attempt, so the two differ from here on.
    EXPECT_NE(await(preferences->sharedStore()), nullptr);
    EXPECT_FALSE(await(preferences->isInit()));
}

} // namespace
} // namespace velyn
