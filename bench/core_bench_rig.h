#pragma once

// What the benchmarks that drive the stand-in core through the whole program share: a home folder of their
// own, the process-wide core started and initialised on it, and the program's state with a controller.

#include "app_controller.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "models/app_state.h"
#include "state/app_state_providers.h"
#include "state/global_state.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "storage/app_path.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace velyn::bench {

template <typename T> T wait(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// Waiting for a task that throws would never return: the failure comes back as its text.
inline QCoro::Task<QString> startCore() {
    try {
        co_await coreService().start();
    } catch (const std::exception& error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return QString();
}

// A temporary home, temporary and downloads folder in force while it lives, the core's geodata files in
// place, and a free loopback port for the mixed port.
class BenchHome {
public:
    BenchHome() {
        for (const char* name : {"home", "tmp", "downloads"})
            QDir(m_dirs.path()).mkpath(QString::fromLatin1(name));
        m_paths =
            std::make_unique<ScopedAppPath>(AppDirectories{path("home"), path("tmp"), path("downloads")});
        for (const char* geo : CoreController::geoDataFiles) {
            QFile file(QDir(path("home")).filePath(QString::fromLatin1(geo)));
            file.open(QIODevice::WriteOnly);
            file.write("geo");
        }
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        mixedPort = probe.serverPort();
        probe.close();
    }

    QString path(const char* name) const { return QDir(m_dirs.path()).filePath(QString::fromLatin1(name)); }

    int mixedPort = 0;

private:
    QTemporaryDir m_dirs;
    std::unique_ptr<ScopedAppPath> m_paths;
};

// Empty when the process-wide core is up and initialised on the home in force, else why not.
inline QString startInitialisedCore() {
    if (!QFile::exists(defaultCorePath()))
        return QStringLiteral("the stand-in core is not linked as ") + defaultCorePath();
    if (!coreService().isConnected()) {
        const QString failure = wait(startCore());
        if (!failure.isEmpty())
            return failure;
    }
    if (!wait(coreController().init(0)))
        return QStringLiteral("the core did not initialise");
    return QString();
}

// The program's state over its initial state (no scripts, no added rules, the mixed port patched to the
// home's), `prepare` run on it, and a controller attached to it.
class BenchApp {
public:
    void attach(int mixedPort, const std::function<void(ProviderContainer&)>& prepare = {}) {
        std::vector<Override> overrides = buildAppStateOverrides(AppState::initial(Brightness::light, 13));
        overrides.push_back(addedRuleStreamProvider.overrideWith([](ProviderContainer&, const qint64&) {
            return std::make_unique<AddedRulesInput>(AsyncValue<QList<Rule>>::data({}));
        }));
        container = std::make_unique<ProviderContainer>(overrides);
        container->notifier(scriptsProvider).setState(AsyncValue<QList<Script>>::data({}));
        container->notifier(patchClashConfigProvider).update([mixedPort](const ClashConfig& config) {
            return with(config, &ClashConfig::mixedPort, qint64(mixedPort));
        });
        if (prepare)
            prepare(*container);
        // The settings live while something watches them, as the saving of the settings does.
        m_settingsWatch = container->listen(configProvider, [](const Config&, const Config&) {});
        app = std::make_unique<AppController>();
        app->attachWithoutInit(*container);
        container->notifier(initProvider).setState(true);
    }

    // Disconnected, the controller and the state let go.
    void detach() {
        app.reset();
        m_settingsWatch.cancel();
        container.reset();
    }

    ~BenchApp() { detach(); }

    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<AppController> app;

private:
    Subscription m_settingsWatch;
};

} // namespace velyn::bench
