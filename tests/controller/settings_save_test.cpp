#include "controller/app_harness.h"

#include "common/completer.h"
#include "common/detached.h"
#include "setup_controller_ext.h"
#include "storage/credential_store.h"
#include "storage/preferences.h"
#include "storage/temp_home.h"
#include "store_controller_ext.h"
#include "system_controller_ext.h"

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

// The settings store in the harness's home, as a start of the program finds it on disk.
class SettingsStore {
public:
    explicit SettingsStore(QString path)
        : m_path(std::move(path)) {}

    std::unique_ptr<Preferences> open() {
        return std::make_unique<Preferences>([path = m_path]() -> QCoro::Task<QString> { co_return path; },
                                             m_credentials);
    }

    // The route mode a start would show: the stored document's, or the default without one. Read from the
    // file itself: the store's objects in this process share what they hold, saved or not.
    Mode storedMode() const {
        QFile file(m_path);
        std::optional<Json> document;
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (!bytes.trimmed().isEmpty()) {
            const Json values = parseJson(QString::fromUtf8(bytes));
            if (values.contains("config"))
                document = parseJson(fromStd(values["config"].get<std::string>()));
        }
        return Config::realFromJson(document.value_or(Json())).patchClashConfig.mode;
    }

private:
    QString m_path;
    MemoryCredentialStore m_credentials;
};

TEST(SettingsSave, AFailedSaveIsToldAndTheNextSaveStoresWhatTheScreenShows) {
    ControllerHarness harness;
    await(harness.app.attach(harness.ref()));
    SettingsStore settings(harness.dir.filePath(QStringLiteral("home/preferences.json")));
    const std::unique_ptr<Preferences> store = settings.open();
    harness.app.store().usePreferences(store.get());
    const auto mode = [&] { return harness.ref().read(patchClashConfigProvider).mode; };

    harness.app.setup().changeMode(Mode::global);
    harness.app.store().savePreferencesDebounce();
    ASSERT_TRUE(spinUntil([&] { return settings.storedMode() == Mode::global; }, 3s));
    harness.messages.notices.clear();

    {
        FileSizeLimit full(16); // as a full disk
        harness.app.setup().changeMode(Mode::rule);
        harness.app.store().savePreferencesDebounce();
        ASSERT_TRUE(spinUntil([&] { return !harness.messages.notices.isEmpty(); }, 3s));
        EXPECT_EQ(harness.messages.notices, QStringList{appLocalizations().settingsSaveFailed()});
        EXPECT_EQ(mode(), Mode::rule);
        // Still failing: the user has been told already.
        LogCapture log;
        harness.app.store().savePreferencesDebounce();
        ASSERT_TRUE(spinUntil([&] { return log.contains(QStringLiteral("savePreferences failed")); }))
            << "the second save did not run";
        EXPECT_EQ(harness.messages.notices.size(), 1);
    }
    // A start now shows what is stored, the choice before the failed save.
    EXPECT_EQ(settings.storedMode(), Mode::global);

    // The next save, with room again, stores the whole document: the mode on screen with it.
    harness.app.store().savePreferencesDebounce();
    EXPECT_TRUE(spinUntil([&] { return settings.storedMode() == Mode::rule; }, 3s));
    EXPECT_EQ(mode(), Mode::rule);
    EXPECT_EQ(harness.messages.notices.size(), 1);
}

// ---- At the exit ------------------------------------------------------------------------------------------

// A started program whose settings saves wait an hour after a change: only the exit's own flush can store a
// change made just before it.
class ExitSaveTest : public ::testing::Test {
protected:
    explicit ExitSaveTest(std::chrono::milliseconds forcedExit = 3s)
        : harness(withForcedExit(forcedExit)) {}

    static ControllerHarness::Setup withForcedExit(std::chrono::milliseconds limit) {
        ControllerHarness::Setup setup;
        setup.system.forcedExit = limit;
        return setup;
    }

    void SetUp() override {
        await(harness.app.attach(harness.ref()));
        harness.app.store().setTimings({std::chrono::hours(1)});
    }

    // Changes a setting, as a screen does (the settings saver asks for the debounced save), and exits at once.
    void changeAndExit() {
        harness.app.setup().changeMode(Mode::global);
        harness.app.store().savePreferencesDebounce();
        runDetached(harness.app.system().handleExit(), QStringLiteral("exit"));
        ASSERT_TRUE(spinUntil([&] { return harness.app.system().exitFinished(); }, 30s)) << "the exit did not end";
        EXPECT_EQ(harness.exitCodes, QList<int>{0});
    }

    ControllerHarness harness;
    SettingsStore settings{harness.dir.filePath(QStringLiteral("home/preferences.json"))};
};

TEST_F(ExitSaveTest, AChangeMadeJustBeforeTheExitIsStored) {
    const std::unique_ptr<Preferences> store = settings.open();
    harness.app.store().usePreferences(store.get());
    changeAndExit();
    EXPECT_EQ(settings.storedMode(), Mode::global);
}

// The store's file is named only once the exit is over: the exit ends at its own limit all the same, and
// the save, answered at last, still stores the change.
class SilentStoreExitTest : public ExitSaveTest {
protected:
    SilentStoreExitTest()
        : ExitSaveTest(300ms) {}
};

TEST_F(SilentStoreExitTest, ItCannotHoldTheExitUp) {
    Completer<QString> named;
    MemoryCredentialStore credentials;
    Preferences silent([named] { return named.future(); }, credentials);
    harness.app.store().usePreferences(&silent);
    // The exit ends while the store has not answered yet.
    changeAndExit();

    named.complete(harness.dir.filePath(QStringLiteral("home/preferences.json")));
    EXPECT_TRUE(spinUntil([&] { return settings.storedMode() == Mode::global; }, 3s));
}

} // namespace
} // namespace velyn::test
