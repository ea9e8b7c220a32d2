#pragma once

#include "app_controller.h"
#include "common/json.h"
#include "common/print.h"
#include "common_controller_ext.h"
#include "controller/profile_texts.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "core/core_test_support.h"
#include "l10n/app_localizations.h"
#include "models/app_state.h"
#include "setup_controller_ext.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/global_state.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "storage/app_path.h"
#include "support/async.h"
#include "support/ports.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace velyn::test {

using namespace std::chrono_literals;

// The stand-in core's instructions for the whole test run. The process-wide core is started once and
// reads the file named in its environment before every command, so the file must outlive every test.
class CoreScenario {
public:
    static CoreScenario& instance() {
        static CoreScenario scenario;
        return scenario;
    }

    // Empties the instructions and announces this file again: other fixtures announce files of their own.
    void reset() {
        qputenv("VELYN_FAKE_CORE_SCENARIO", m_path.toLocal8Bit());
        m_scenario = Json::object();
        write();
    }
    void set(const std::string& key, Json value) {
        m_scenario[key] = std::move(value);
        write();
    }
    void fault(const std::string& method, Json fault) {
        m_scenario["faults"][method] = std::move(fault);
        write();
    }

private:
    CoreScenario()
        : m_path(m_dir.filePath(QStringLiteral("scenario.json"))) {
        qputenv("VELYN_FAKE_CORE_SCENARIO", m_path.toLocal8Bit());
        write();
    }
    void write() {
        QSaveFile file(m_path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(m_scenario.dump()));
        file.commit();
    }

    QTemporaryDir m_dir;
    QString m_path;
    Json m_scenario = Json::object();
};

// Collects what the controller shows: in-app messages and dialogs.
class RecordingMessageHost final : public MessageHost {
public:
    struct Dialog {
        QString message;
        std::optional<QString> title;
    };

    void showNotifier(const QString& text, const std::optional<MessageAction>&) override { notices << text; }
    QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions options) override {
        dialogs << Dialog{std::move(message), std::move(options.title)};
        co_return true;
    }

    QStringList notices;
    QList<Dialog> dialogs;
};

// One recorded command of the stand-in core: its method and its decoded parameters.
struct RecordedCommand {
    QString method;
    Json params;
};

// An application controller over a state container of its own, with the process-wide core (the stand-in)
// initialised on a fresh home folder, short debounce and update intervals, and a message host.
class ControllerFixture : public ::testing::Test {
protected:
    static constexpr qint64 kProfileId = 4242;

    void SetUp() override {
        AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, QStringLiteral("US")});
        CoreScenario::instance().reset();
        ASSERT_TRUE(m_dirs.isValid());
        for (const char* name : {"home", "tmp", "downloads"})
            QDir(m_dirs.path()).mkpath(QString::fromLatin1(name));
        m_paths = std::make_unique<ScopedAppPath>(AppDirectories{dir("home"), dir("tmp"), dir("downloads")});
        for (const char* geo : CoreController::geoDataFiles) {
            QFile file(QDir(dir("home")).filePath(QString::fromLatin1(geo)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("geo");
        }
        CoreScenario::instance().set("record", recordPath().toStdString());
        // Started anew for every test: a core left running by an earlier test may read another test's
        // scenario file, which would hide the commands this test records.
        await(coreService().start());
        ASSERT_TRUE(await(coreController().init(0)));

        std::vector<Override> overrides = buildAppStateOverrides(AppState::initial(Brightness::light, 13));
        for (Override& stored : storedDataOverrides())
            overrides.push_back(std::move(stored));
        container = std::make_unique<ProviderContainer>(overrides);
        container->notifier(scriptsProvider).setState(AsyncValue<QList<Script>>::data({}));
        // The settings live while something watches them; in the program that is the saving of the
        // settings document.
        m_settingsWatch = container->listen(configProvider, [](const Config&, const Config&) {});
        app = std::make_unique<AppController>();
        app->attachWithoutInit(*container);
        container->notifier(initProvider).setState(true);
        app->setup().setTimings({30ms, 30ms});

        globalState().setUpdateInterval(40ms);
        globalState().lastSetupState.reset();
        globalState().needInitStatus = true;
        globalState().setMessageHost(&host);
        mixedPort = freePort();
        container->notifier(patchClashConfigProvider).update([this](const ClashConfig& config) {
            return with(config, &ClashConfig::mixedPort, qint64(mixedPort));
        });
    }

    void TearDown() override {
        if (app)
            await(app->setup().updateStatus(false));
        // What is queued is delivered before the controller goes; debounced and detached work still in
        // flight is the controller's own, and ends with it.
        QCoreApplication::processEvents();
        globalState().setMessageHost(nullptr);
        app.reset();
        m_settingsWatch.cancel();
        container.reset();
        m_paths.reset();
    }

    // Lets what is under way reach the core and come back: the queued events are delivered, and a command's
    // round trip proves that every command sent before it has been answered (the core answers in order)
    // and that what followed those answers has run.
    void settleWithCore() {
        QCoreApplication::processEvents();
        await(coreController().getMemory());
        QCoreApplication::processEvents();
    }

    QString dir(const char* name) const { return QDir(m_dirs.path()).filePath(QString::fromLatin1(name)); }
    QString recordPath() const { return QDir(m_dirs.path()).filePath(QStringLiteral("commands.log")); }
    QString configPath() const { return QDir(dir("home")).filePath(QStringLiteral("config.yaml")); }
    QString profilePath(qint64 id) const { return AppPath::profileFileIn(dir("home"), QString::number(id)); }

    // Stores the profile's file and makes it the one current profile.
    Profile addProfile(const QString& text, OrderedMap<QString, QString> selections = {}) {
        QDir().mkpath(QFileInfo(profilePath(kProfileId)).absolutePath());
        QFile file(profilePath(kProfileId));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        Profile profile;
        profile.id = kProfileId;
        profile.label = QStringLiteral("Test");
        profile.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1700000000000);
        profile.selectedMap = std::move(selections);
        container->notifier(profilesProvider).setState({profile});
        container->notifier(currentProfileIdProvider).setState(kProfileId);
        return profile;
    }

    QList<RecordedCommand> recorded(const QString& method = {}) const {
        QList<RecordedCommand> commands;
        for (const QByteArray& line : test::completeLines(recordPath())) {
            const Json command = Json::parse(line.toStdString());
            RecordedCommand entry{QString::fromStdString(command.value("method", "")), Json()};
            if (!method.isEmpty() && entry.method != method)
                continue;
            const Json data = command.value("data", Json());
            if (data.is_string()) {
                try {
                    entry.params = Json::parse(data.get<std::string>());
                } catch (const std::exception&) {
                    entry.params = data;
                }
            }
            commands << entry;
        }
        return commands;
    }
    int count(const QString& method) const { return static_cast<int>(recorded(method).size()); }

    QString configText() const {
        QFile file(configPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Where the container's stored data comes from: by default no database, and the added rules of
    // `addedRules` for every profile.
    virtual std::vector<Override> storedDataOverrides() {
        std::vector<Override> overrides;
        overrides.push_back(addedRuleStreamProvider.overrideWith([this](ProviderContainer&, const qint64&) {
            return std::make_unique<AddedRulesInput>(AsyncValue<QList<Rule>>::data(addedRules));
        }));
        return overrides;
    }

    SetupControllerExt& setup() { return app->setup(); }
    CommonControllerExt& common() { return app->common(); }

    QList<Rule> addedRules;
    RecordingMessageHost host;
    int mixedPort = 0;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<AppController> app;

private:
    QTemporaryDir m_dirs;
    std::unique_ptr<ScopedAppPath> m_paths;
    Subscription m_settingsWatch;
};

} // namespace velyn::test
