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

// Every change of the settings asks for a save, as the root view's state manager does; the flush saves at
// once what is asked for and waits until its outcome has been told.
TEST(SettingsSave, EveryFailedSaveIsToldAndTheScreenShowsWhatIsStored) {
    ControllerHarness harness;
    await(harness.app.attach(harness.ref()));
    SettingsStore settings(harness.dir.filePath(QStringLiteral("home/preferences.json")));
    const std::unique_ptr<Preferences> store = settings.open();
    harness.app.store().usePreferences(store.get());
    const Subscription autosave = harness.ref().listen(
        configProvider, [&](const Config&, const Config&) { harness.app.store().savePreferencesDebounce(); });
    const auto mode = [&] { return harness.ref().read(patchClashConfigProvider).mode; };
    const auto flush = [&] { await(harness.app.store().flushPendingSave(3s)); };

    harness.app.setup().changeMode(Mode::global);
    flush();
    ASSERT_EQ(settings.storedMode(), Mode::global);
    harness.messages.notices.clear();

    {
        FileSizeLimit full(16); // as a full disk
        for (qsizetype attempt = 1; attempt <= 2; ++attempt) {
            harness.app.setup().changeMode(Mode::rule);
            EXPECT_EQ(mode(), Mode::rule) << "shown at once";
            flush();
            EXPECT_EQ(harness.messages.notices.size(), attempt) << "each failed save is told";
            EXPECT_EQ(mode(), Mode::global) << "the stored mode is back, for every screen";
            // Putting the stored settings back asks for a save, which finds nothing new to write.
            flush();
            EXPECT_EQ(harness.messages.notices.size(), attempt);
        }
    }
    EXPECT_EQ(harness.messages.notices,
              QStringList(2, appLocalizations().settingsSaveFailed()));
    EXPECT_EQ(settings.storedMode(), Mode::global);

    // With room again the same change is stored.
    harness.app.setup().changeMode(Mode::rule);
    flush();
    EXPECT_EQ(settings.storedMode(), Mode::rule);
    EXPECT_EQ(mode(), Mode::rule);
    EXPECT_EQ(harness.messages.notices.size(), 2);
}

// ---- At the exit ------------------------------------------------------------------------------------------

// A started program whose settings saves wait an hour after a change: only the exit's own flush can store a
// change made just before it.
class ExitSaveTest : public ::testing::Test {
protected:
    explicit ExitSaveTest(std::chrono::milliseconds forcedExit = ControllerHarness::Setup{}.system.forcedExit)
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
