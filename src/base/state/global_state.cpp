#include "state/global_state.h"

#include "buildconfig.h"
#include "common/clock.h"
#include "common/detached.h"
#include "common/print.h"
#include "core/core_controller.h"
#include "desktop/single_instance.h"
#include "desktop/window.h"
#include "l10n/app_localizations.h"
#include "models/app_state.h"
#include "state/app_state_providers.h"
#include "state/database_providers.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "state/storage_overrides.h"
#include "storage/app_path.h"
#include "storage/database.h"
#include "storage/migration.h"
#include "storage/preferences.h"
#include "storage/temp_folder.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>

#include <cstdlib>

namespace velyn {

namespace {


QCoro::Task<PackageInfo> ownPackageInfo() {
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("Velyn");
    co_return PackageInfo{name, QString::fromUtf8(build::version), QString()};
}

MessageLocale messageLocaleOf(const Locale& locale) {
    auto part = [](const QString& text) {
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    return MessageLocale{locale.language(), part(locale.script()), part(locale.country())};
}

// Fills the gaps with the program's own services.
StartupServices completed(StartupServices services, GlobalState& owner) {
    if (!services.preferences)
        services.preferences = []() -> Preferences& { return velyn::preferences(); };
    if (!services.migration)
        services.migration = []() -> Migration& { return velyn::migration(); };
    if (!services.database)
        services.database = []() -> Database& { return velyn::database(); };
    if (!services.brightness)
        services.brightness = platformBrightness;
    if (!services.packageInfo)
        services.packageInfo = ownPackageInfo;
    if (!services.systemLocales)
        services.systemLocales = [] { return SystemLocales::current(); };
    if (!services.lockFilePath)
        services.lockFilePath = [] { return appPath().lockFilePath(); };
    if (!services.showRequestFilePath)
        services.showRequestFilePath = [] { return appPath().showRequestFilePath(); };
    if (!services.temporaryFolderPath)
        services.temporaryFolderPath = [] { return appPath().tempDirPath(); };
    if (!services.initWindow) {
        services.initWindow = [&owner](int version, WindowProps props) -> QCoro::Task<void> {
            if (Window* window = owner.window())
                co_await window->init(version, props);
        };
    }
    if (!services.endProcess)
        services.endProcess = [] { std::exit(0); };
    return services;
}

} // namespace

NoRootViewError::NoRootViewError()
    : std::runtime_error("Null check operator used on a null value") {}

HandedOverError::HandedOverError()
    : std::runtime_error("another instance of the program is running and was asked to show its window") {}

GlobalState::GlobalState(StartupServices services)
    : m_services(completed(std::move(services), *this)) {}

GlobalState::~GlobalState() = default;

bool GlobalState::isStart() const {
    return m_startTime && *m_startTime < Clock::instance().nowLocal();
}

bool GlobalState::hasPendingUpdate() const {
    return m_timer && m_timer->isActive();
}

QCoro::Task<void> GlobalState::startUpdateTasks(std::optional<QList<UpdateTask>> tasks) {
    const LifetimeWatch alive = m_lifetime.watch();
    if (hasPendingUpdate())
        co_return;
    if (m_passRunning) {
        // The running pass leads to the next one: a new start overrides a stop asked for during the pass,
        // and a new list takes effect with the next pass.
        if (tasks)
            m_updateFunctions = std::move(*tasks);
        m_stopRequested = m_updateFunctions.isEmpty();
        co_return;
    }
    if (tasks)
        m_updateFunctions = std::move(*tasks);
    if (m_updateFunctions.isEmpty())
        co_return;
    m_stopRequested = false;
    co_await executorUpdateTask();
    alive.check();
    if (m_stopRequested || m_updateFunctions.isEmpty())
        co_return;
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &QTimer::timeout,
                         [this] { runDetached(startUpdateTasks(), QStringLiteral("update tasks")); });
    }
    m_timer->start(m_updateInterval);
}

QCoro::Task<void> GlobalState::executorUpdateTask() {
    const LifetimeWatch alive = m_lifetime.watch();
    m_passRunning = true;
    // The pass runs over its own copy, so a list replaced meanwhile takes effect with the next pass.
    const QList<UpdateTask> tasks = m_updateFunctions;
    for (const UpdateTask& task : tasks) {
        if (m_stopRequested)
            break;
        // One failing task must not stop the run time and traffic from being refreshed for good.
        bool taskOwnerGone = false;
        try {
            co_await task();
        } catch (const OwnerGone&) {
            taskOwnerGone = true;
        } catch (const std::exception& error) {
            commonPrint().log(QStringLiteral("update task failed: %1").arg(QString::fromUtf8(error.what())),
                              LogLevel::warning);
        } catch (...) {
            commonPrint().log(QStringLiteral("update task failed"), LogLevel::warning);
        }
        alive.check();
        // The tasks came from an owner that has gone (the controller that started the proxy): the loop
        // has nothing left to refresh.
        if (taskOwnerGone) {
            m_updateFunctions.clear();
            m_stopRequested = true;
        }
    }
    m_passRunning = false;
}

void GlobalState::stopUpdateTasks() {
    if (m_timer)
        m_timer->stop();
    // A pass that is running now ends the loop when it finishes.
    if (m_passRunning)
        m_stopRequested = true;
}

namespace {

// The listener only feeds the request list; a core that answers its switch wrongly must not keep the proxy
// from starting or stopping, so its failure is logged and the caller goes on.
void logListenerFailure(const std::exception& error) {
    commonPrint().log(QStringLiteral("core listener not switched: ") + QString::fromUtf8(error.what()),
                      LogLevel::warning);
}

} // namespace

QCoro::Task<void> GlobalState::handleStart(CoreController& core, QList<UpdateTask> tasks) {
    const LifetimeWatch alive = m_lifetime.watch();
    if (!m_startTime)
        m_startTime = Clock::instance().nowLocal();
    try {
        co_await core.startListener();
    } catch (const std::exception& error) {
        logListenerFailure(error);
    }
    alive.check();
    runDetached(startUpdateTasks(std::move(tasks)), QStringLiteral("update tasks"));
}

QCoro::Task<bool> GlobalState::handleStop(CoreController& core, std::chrono::milliseconds answerLimit) {
    const LifetimeWatch alive = m_lifetime.watch();
    // The proxy stops now, not when a core that may hang has answered.
    m_startTime.reset();
    stopUpdateTasks();
    bool answered = true;
    try {
        const std::optional<bool> answer = co_await core.stopListener(answerLimit);
        answered = answer.has_value();
    } catch (const std::exception& error) {
        // A wrong answer is an answer all the same.
        logListenerFailure(error);
    }
    alive.check();
    co_return answered;
}

void GlobalState::showNotifier(const QString& text, const std::optional<MessageAction>& action) {
    if (text.isEmpty())
        return;
    commonPrint().log(QStringLiteral("[notifier] ") + text, LogLevel::warning);
    if (m_messageHost)
        m_messageHost->showNotifier(text, action);
}

void GlobalState::showBottomMessage(const QString& text, std::chrono::milliseconds duration) {
    if (!text.isEmpty() && m_messageHost)
        m_messageHost->showBottomMessage(text, duration);
}

QCoro::Task<std::optional<std::any>> MessageHost::showCommonDialog(DialogBuilder) {
    throw NoRootViewError();
    co_return std::nullopt;
}

QCoro::Task<std::optional<std::any>> GlobalState::showAnyDialog(DialogBuilder build) {
    const LifetimeWatch alive = m_lifetime.watch();
    if (!m_messageHost)
        throw NoRootViewError();
    QCoro::Task<std::optional<std::any>> shown = m_messageHost->showCommonDialog(std::move(build));
    std::optional<std::any> result = co_await std::move(shown);
    alive.check();
    co_return result;
}

QCoro::Task<std::optional<bool>> GlobalState::showMessage(QString message, MessageOptions options) {
    const LifetimeWatch alive = m_lifetime.watch();
    if (!m_messageHost)
        throw NoRootViewError();
    std::optional<bool> answer = co_await m_messageHost->showMessage(std::move(message), std::move(options));
    alive.check();
    co_return answer;
}

QCoro::Task<Json> GlobalState::handleEvaluate(QString script, Json config) {
    const LifetimeWatch alive = m_lifetime.watch();
    if (!config.contains("proxy-providers") || config["proxy-providers"].is_null())
        config["proxy-providers"] = Json::object();
    Json result = co_await m_scriptEvaluator.handleEvaluate(std::move(script), std::move(config));
    alive.check();
    co_return result;
}

QCoro::Task<std::unique_ptr<ProviderContainer>> GlobalState::init(int version) {
    const LifetimeWatch alive = m_lifetime.watch();
    if (m_initialised)
        throw std::logic_error("GlobalState.init runs once per process");
    m_initialised = true;
    m_isPre = false;
    // The lock comes before any stored data is read: a second instance must leave everything as it is.
    const bool running = co_await claimInstance();
    alive.check();
    if (!running) {
        m_services.endProcess();
        throw HandedOverError();
    }
    co_await clearTemporaryFolder();
    alive.check();
    std::unique_ptr<ProviderContainer> container = co_await _initData(version);
    alive.check();
    co_return container;
}

QCoro::Task<bool> GlobalState::claimInstance() {
    const LifetimeWatch alive = m_lifetime.watch();
    const QString lockPath = co_await m_services.lockFilePath();
    alive.check();
    const QString showRequestPath = co_await m_services.showRequestFilePath();
    alive.check();
    m_instanceLock = std::make_unique<SingleInstanceLock>(lockPath);
    co_return claimSingleInstance(*m_instanceLock, showRequestPath);
}

// Temporary files live only while one job runs; a run that was killed left its own behind (a downloaded
// profile holds every node's password). Only the instance holding the lock clears them, so a second start
// never takes a running instance's files away. Starting goes on without it: the leftovers wait for the
// next start, and each new temporary file checks the folder again before it is written.
QCoro::Task<void> GlobalState::clearTemporaryFolder() {
    try {
        const QString folder = co_await m_services.temporaryFolderPath();
        co_await TempFolder::clear(folder);
    } catch (const std::exception& error) {
        commonPrint().log(QString::fromUtf8(error.what()), LogLevel::warning);
    }
}

QCoro::Task<std::unique_ptr<ProviderContainer>> GlobalState::_initData(int version) {
    const LifetimeWatch alive = m_lifetime.watch();
    const Brightness brightness = m_services.brightness();
    std::vector<Override> overrides = buildAppStateOverrides(AppState::initial(brightness, version));

    m_packageInfo = co_await m_services.packageInfo();
    alive.check();

    Preferences& preferences = m_services.preferences();
    Migration& migration = m_services.migration();
    Database& database = m_services.database();
    const Config config = co_await loadConfig(preferences, migration, database);
    alive.check();

    for (Override& entry : buildConfigOverrides(config))
        overrides.push_back(std::move(entry));
    for (Override& entry : buildStorageOverrides(database))
        overrides.push_back(std::move(entry));
    auto container = std::make_unique<ProviderContainer>(overrides);

    const Query<Profile> allProfiles = database.profilesDao().all();
    const QList<Profile> stored = co_await database.get(allProfiles);
    alive.check();
    if (auto* profiles = dynamic_cast<Profiles*>(&container->notifier(profilesProvider)))
        profiles->setAndReorder(stored);
    else
        container->notifier(profilesProvider).setState(stored);

    const std::optional<Locale> chosen = getLocaleForString(config.appSettingProps.locale);
    const Locale locale = chosen ? *chosen : resolveSystemLocale(m_services.systemLocales());
    AppLocalizations::load(messageLocaleOf(locale));

    co_await initWindow(version, config.windowProps);
    alive.check();
    co_return container;
}

QCoro::Task<Config> GlobalState::loadConfig(Preferences& preferences, Migration& migration,
                                            Database& database) {
    const LifetimeWatch alive = m_lifetime.watch();
    std::optional<Json> configMap = co_await preferences.getConfigMap();
    alive.check();
    Migration::StoreStep store = Migration::storeStep(database, preferences);
    Config config = co_await migration.migrationIfNeeded(std::move(configMap), std::move(store));
    alive.check();
    co_return config;
}

QCoro::Task<void> GlobalState::initWindow(int version, WindowProps props) {
    co_await m_services.initWindow(version, std::move(props));
}

GlobalState& globalState() {
    static GlobalState instance;
    return instance;
}

Brightness platformBrightness() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return Brightness::light;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Brightness::dark
                                                                                : Brightness::light;
}

} // namespace velyn
