#pragma once

#include "controller/empty_storage.h"
#include "core/core_test_support.h"
#include "desktop/fake_mac.h"
#include "desktop/fake_window.h"

#include "app_controller.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core_controller_ext.h"
#include "desktop/device_info.h"
#include "desktop/link_manager.h"
#include "desktop/tray_menu.h"
#include "desktop_services.h"
#include "init_controller_ext.h"
#include "l10n/app_localizations.h"
#include "plugins/method_channel.h"
#include "state/app_state_providers.h"
#include "state/global_state.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "storage/app_path.h"
#include "support/ports.h"
#include "system_controller_ext.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

namespace velyn::test {

using namespace std::chrono_literals;

class FakeTray final : public TrayPlatform {
public:
    void setIcon(const QString&) override {}
    void setToolTip(const QString&) override {}
    void setContextMenu(const QList<TrayMenuItem>& items) override { menu = items; }
    void setTitle(const QString&) override {}
    void popUpContextMenu() override {}
    void destroy() override { destroyed = true; }
    void setListener(TrayListener*) override {}

    // The plain item with this label, or none.
    const TrayMenuItem* item(const QString& label) const {
        for (const TrayMenuItem& item : menu)
            if (item.label == label)
                return &item;
        return nullptr;
    }

    QList<TrayMenuItem> menu;
    bool destroyed = false;
};

class FakeDeviceInfo final : public DeviceInfo {
public:
    QCoro::Task<int> majorVersion() override { co_return 14; }
    QCoro::Task<std::optional<QString>> systemGuid() override { co_return QStringLiteral("test-machine"); }
};

// What the root view would show: every short message, and a fixed answer to every dialog.
class HarnessMessageHost final : public MessageHost {
public:
    HarnessMessageHost() { globalState().setMessageHost(this); }
    ~HarnessMessageHost() override {
        if (globalState().messageHost() == this)
            globalState().setMessageHost(nullptr);
    }
    HarnessMessageHost(const HarnessMessageHost&) = delete;
    HarnessMessageHost& operator=(const HarnessMessageHost&) = delete;

    void showNotifier(const QString& text, const std::optional<MessageAction>&) override { notices << text; }
    QCoro::Task<std::optional<bool>> showMessage(QString message, MessageOptions) override {
        dialogs << message;
        co_return answer;
    }

    QStringList notices;
    QStringList dialogs;
    std::optional<bool> answer = false;
};

// A machine with one network service whose system proxy points at the core and whose DNS servers the
// program has extended: what an exit must put back.
inline Json machineWithProxyOn() {
    return Json{
        {"services", Json::array({Json{{"name", "Wi-Fi"}, {"device", "en0"}, {"enabled", true}}})},
        {"defaultInterface", "en0"},
        {"dns", Json{{"Wi-Fi", Json::array({"192.168.1.1"})}}},
        {"proxies",
         Json{{"Wi-Fi", Json{{"web", Json{{"enabled", true}, {"server", "127.0.0.1"}, {"port", 7890}}},
                             {"secureweb", Json{{"enabled", true}, {"server", "127.0.0.1"}, {"port", 7890}}},
                             {"socks", Json{{"enabled", true}, {"server", "127.0.0.1"}, {"port", 7890}}}}}}}};
}

// A controller wired to the stand-ins: the stand-in core, the stand-in macOS tools, a fake window and
// tray, a state container without stored data, and short pauses.
class ControllerHarness {
public:
    // The limits are far beyond what the stand-ins take even on a machine busy with a build and parallel test
    // runs, so that only a stand-in that never answers meets them; a test about a limit running out sets
    // that one limit short itself.
    struct Setup {
        // The core executable; the stand-in by default.
        QString corePath = QString::fromUtf8(fakeCorePath());
        std::chrono::milliseconds connectTimeout = 30s;
        std::chrono::milliseconds killGrace = 300ms;
        // How long a command waits for its reply.
        std::chrono::milliseconds replyTimeout = 30s;
        // How long a command waits for a core that is not connected (the start goes on without it).
        std::chrono::milliseconds connectWait = 30s;
        // How long a stand-in macOS tool may run.
        std::chrono::milliseconds toolLimit = 30s;
        // Makes the transport (one that watches its calls, say); a plain one when empty.
        std::function<std::unique_ptr<CoreService>(CoreServiceOptions, CoreService::EventSink)> makeService;
        StartOptions start = {};
        SystemControllerExt::Timings system = {30s, 20ms};
    };

    ControllerHarness()
        : ControllerHarness(Setup{}) {}

    explicit ControllerHarness(Setup setup)
        : paths(AppDirectories{dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("tmp")),
                               dir.filePath(QStringLiteral("downloads"))})
        , mac(machineWithProxyOn()) {
        AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
        globalState().needInitStatus = true;
        for (const char* name : CoreController::geoDataFiles) {
            QDir().mkpath(dir.filePath(QStringLiteral("assets")));
            QFile file(dir.filePath(QStringLiteral("assets/")) + QString::fromLatin1(name));
            file.open(QIODevice::WriteOnly);
            file.write("geo data");
        }

        CoreServiceOptions options = fastOptions(dir.filePath(QStringLiteral("core.sock")));
        options.corePath = setup.corePath;
        options.connectTimeout = setup.connectTimeout;
        options.killGrace = setup.killGrace;
        options.replyTimeout = setup.replyTimeout;
        options.commands.connectWait = setup.connectWait;
        CoreService::EventSink sink = [this](const CoreEvent& event) { events.sendEvent(event); };
        service = setup.makeService ? setup.makeService(options, std::move(sink))
                                    : std::make_unique<CoreService>(options, std::move(sink));
        // The core works in the program's own home, as it does in the program.
        CoreFiles files = defaultCoreFiles();
        files.geoAssetFolders = {dir.filePath(QStringLiteral("assets"))};
        core = std::make_unique<CoreController>(*service, files);

        app.core().setCoreController(core.get());
        app.core().setTimings({20ms});
        app.system().setTimings(setup.system);
        setup.start.startAccountService = setup.start.startAccountService
                                              ? setup.start.startAccountService
                                              : []() -> QCoro::Task<void> { co_return; };
        setup.start.printLine = [this](const QString& line) { consoleLines << line; };
        app.init().setStartOptions(setup.start);

        container = std::make_unique<ProviderContainer>(emptyStorageOverrides());
        markScriptsLoaded(*container);
        // The root view's state manager follows the settings document for as long as the program runs,
        // which keeps every setting alive.
        settingsWatch = container->listen(configProvider, [](const Config&, const Config&) {});
        // The core listens on the mixed port whenever a configuration is applied: one of its own, so that
        // tests running side by side never collide on the default one.
        const qint64 mixedPort = freePort();
        container->notifier(patchClashConfigProvider).update([mixedPort](const ClashConfig& config) {
            return with(config, &ClashConfig::mixedPort, mixedPort);
        });
        DesktopServices::Options desktopOptions;
        desktopOptions.tools = mac.tools(setup.toolLimit);
        desktopOptions.corePath = setup.corePath;
        desktopOptions.showRequestFilePath = dir.filePath(QStringLiteral("home/Velyn.show"));
        desktopOptions.exitProcess = [this](int code) { exitCodes << code; };
        desktop = std::make_unique<DesktopServices>(
            app, DesktopServices::Platforms{window, &tray, links, device, messenger}, desktopOptions);
        messenger.setHandler(
            QString::fromLatin1(AutoLaunch::channelName),
            [](const MethodCall&) -> QCoro::Task<MethodResult> { co_return MethodResult::success(false); });
    }

    ~ControllerHarness() {
        // An exit under way (a root view that went, say) finishes before its services go.
        if (app.system().exitStarted()) {
            EXPECT_TRUE(spinUntil([&] { return app.system().exitFinished(); }, 8s)) << "the exit did not end";
        }
        // The update loop is process-wide: one that a test started (and never stopped) would run on into the
        // next test with the tasks of a controller that has gone, and a start while its pass is pending keeps
        // those tasks rather than its own.
        globalState().stopUpdateTasks();
        // Whatever a test left running ends here: no core process may outlive it.
        const QString socket = service->socketPath();
        await(service->destroy());
        EXPECT_TRUE(spinUntil([&] { return service->livingProcessCount() == 0; }, 5s))
            << "a core process was left";
        EXPECT_TRUE(spinUntil([&] { return !desktop->networkChangesUnderWay(); }, 10s))
            << "a change of the system proxy or DNS was left running";
        desktop.reset();
    }

    ControllerHarness(const ControllerHarness&) = delete;
    ControllerHarness& operator=(const ControllerHarness&) = delete;

    ProviderContainer& ref() { return *container; }
    CoreStatus coreStatus() { return container->read(coreStatusProvider); }

    // Stores a profile's file in the program's home and makes it the one current profile.
    void addProfile(qint64 id, const QString& text, OrderedMap<QString, QString> selections = {}) {
        const QString path = AppPath::profileFileIn(dir.filePath(QStringLiteral("home")), QString::number(id));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        Profile profile;
        profile.id = id;
        profile.label = QStringLiteral("Test");
        profile.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1700000000000);
        profile.selectedMap = std::move(selections);
        container->notifier(profilesProvider).setState({profile});
        container->notifier(currentProfileIdProvider).setState(std::optional<qint64>(id));
    }

    // The stand-in's record: is any web, secure-web or SOCKS proxy still on, and the DNS servers.
    bool anySystemProxyOn() const {
        const Json state = mac.state();
        for (const auto& [service, kinds] : state["proxies"].items())
            for (const char* kind : {"web", "secureweb", "socks"})
                if (kinds.contains(kind) && kinds[kind].value("enabled", false))
                    return true;
        return false;
    }
    Json dnsServers() const { return mac.state()["dns"]["Wi-Fi"]; }

    QTemporaryDir dir;
    ScopedAppPath paths;
    ScenarioFile scenario;
    FakeMac mac;
    FakeWindowPlatform window;
    FakeTray tray;
    AppLinkSource links;
    FakeDeviceInfo device;
    ChannelMessenger messenger;
    CoreEventManager events;
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CoreController> core;
    AppController app;
    std::unique_ptr<ProviderContainer> container;
    Subscription settingsWatch;
    std::unique_ptr<DesktopServices> desktop;
    HarnessMessageHost messages;
    QList<int> exitCodes;
    QStringList consoleLines;
};

} // namespace velyn::test
