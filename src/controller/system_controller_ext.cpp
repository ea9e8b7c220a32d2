#include "system_controller_ext.h"

#include "app_controller.h"
#include "common/detached.h"
#include "common/print.h"
#include "common/utils.h"
#include "common_controller_ext.h"
#include "core/core_controller.h"
#include "core/core_process.h"
#include "core_controller_ext.h"
#include "desktop_services.h"
#include "l10n/app_localizations.h"
#include "profiles_controller_ext.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/global_state.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "store_controller_ext.h"

#include <QCoroSignal>
#include <QTcpServer>
#include <algorithm>

namespace velyn {

namespace {

// Awaits every task, each even when an earlier one failed; then passes the first failure on.
QCoro::Task<void> awaitEach(QList<QCoro::Task<void>*> tasks) {
    std::exception_ptr failure;
    // By index: GCC 12 corrupts a range-for over a list held in a coroutine frame.
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        try {
            co_await std::move(*tasks[i]);
        } catch (...) {
            rethrowIfOwnerGone();
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Ends every core process still alive at once. The exit's own shutdown asks the core to end and gives it a
// grace period; when the exit is forced, that period is over, and a core left behind would keep running
// without its client (and keep TUN routes and ports). A process object kills and reaps its process when
// it goes.
void killCoreProcesses(CoreService& service) {
    const QList<CoreProcess*> processes = service.findChildren<CoreProcess*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(processes);
}

} // namespace

SystemControllerExt::SystemControllerExt(AppController& app)
    : m_app(app) {}

SystemControllerExt::~SystemControllerExt() = default;

// ---- Exit ------------------------------------------------------------------------------------------------

QCoro::Task<void> SystemControllerExt::handleExit() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    if (m_exitStarted)
        co_return;
    m_exitStarted = true;
    m_forcedExit = std::make_unique<QTimer>();
    m_forcedExit->setSingleShot(true);
    QObject::connect(m_forcedExit.get(), &QTimer::timeout, [this] { forceExit(); });
    m_forcedExit->start(m_timings.forcedExit);

    // A settings change made just before the exit is still held back by the save's debounce: it is saved
    // now, alongside the rest of the exit, which waits for it no longer than its own time limit.
    QCoro::Task<void> saving = m_app.store().flushPendingSave(m_timings.forcedExit);
    std::exception_ptr failure;
    try {
        co_await restoreSystem();
        alive.check();
        co_await m_app.core().coreController().destroy();
        alive.check();
        co_await std::move(saving);
        alive.check();
        commonPrint().log(QStringLiteral("exit"));
    } catch (...) {
        rethrowIfOwnerGone();
        failure = std::current_exception();
    }
    // The failure may have come after a wait that outlived the controller.
    alive.check();
    co_await endProcess();
    alive.check();
    m_exitFinished = true;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> SystemControllerExt::restoreSystem() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    DesktopServices* desktop = m_desktop;
    if (!desktop)
        co_return;
    // Started together; each is awaited before the core goes.
    QCoro::Task<void> network = restoreNetwork();
    Tray* tray = desktop->tray();
    QCoro::Task<void> trayOff = tray ? tray->destroy() : []() -> QCoro::Task<void> { co_return; }();
    QList<QCoro::Task<void>*> steps{&network, &trayOff};
    co_await awaitEach(std::move(steps));
    alive.check();
}

QCoro::Task<void> SystemControllerExt::restoreNetwork() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    DesktopServices* desktop = m_desktop;
    if (!desktop)
        co_return;
    QCoro::Task<void> dns = desktop->macOS().updateDns(true);
    QCoro::Task<void> proxyOff = [](proxy::ProxyPlatform& proxy) -> QCoro::Task<void> {
        co_await proxy.stopProxy();
    }(desktop->proxy());
    QList<QCoro::Task<void>*> steps{&dns, &proxyOff};
    co_await awaitEach(std::move(steps));
    alive.check();
}

QCoro::Task<void> SystemControllerExt::endProcess() {
    if (m_processEnded)
        co_return;
    m_processEnded = true;
    if (m_forcedExit)
        m_forcedExit->stop();
    if (m_desktop)
        co_await m_desktop->system().exit();
}

void SystemControllerExt::forceExit() {
    commonPrint().log(QStringLiteral("exit forced"), LogLevel::warning);
    killCoreProcesses(m_app.core().coreController().service());
    runDetached(endProcess(), QStringLiteral("forced exit"));
}

// ---- Window ----------------------------------------------------------------------------------------------

QCoro::Task<void> SystemControllerExt::handleBackOrExit() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    ProviderContainer& ref = m_app.ref();
    if (ref.read(backBlockProvider))
        co_return;
    if (ref.read(appSettingProvider).minimizeOnExit) {
        // A failed save is told (and the stored settings put back) by the store; the window hides all the same.
        co_await m_app.store().savePreferences();
        alive.check();
        if (m_desktop)
            co_await m_desktop->system().back();
        co_return;
    }
    co_await handleExit();
}

QCoro::Task<void> SystemControllerExt::updateVisible() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    if (!m_desktop)
        co_return;
    Window& window = m_desktop->window();
    const bool visible = co_await window.isVisible();
    alive.check();
    if (visible) {
        co_await window.hide();
        alive.check();
    } else {
        co_await window.show();
        alive.check();
    }
}

// ---- Tray and toggles ------------------------------------------------------------------------------------

QCoro::Task<void> SystemControllerExt::updateTray() {
    Tray* tray = m_desktop ? m_desktop->tray() : nullptr;
    if (!tray)
        co_return;
    ProviderContainer& ref = m_app.ref();
    const auto traffics = ref.read(trafficsProvider);
    const Traffic last = traffics.isEmpty() ? Traffic{} : traffics[traffics.size() - 1];
    const TrayState state = ref.read(trayStateProvider);
    co_await tray->update(last, state);
}

void SystemControllerExt::updateAutoLaunch() {
    m_app.ref().notifier(appSettingProvider).update([](AppSettingProps props) {
        props.autoLaunch = !props.autoLaunch;
        return props;
    });
}

void SystemControllerExt::changeAppSetting(const std::function<AppSettingProps(AppSettingProps)>& change) {
    m_app.ref().notifier(appSettingProvider).update([&change](const AppSettingProps& props) { return change(props); });
}

void SystemControllerExt::changeThemeMode(ThemeMode mode) {
    m_app.ref().notifier(themeSettingProvider).update([mode](ThemeProps props) {
        props.themeMode = mode;
        return props;
    });
}

void SystemControllerExt::changeTextScale(TextScale scale) {
    scale.scale = std::clamp(scale.scale, 0.8, 1.4);
    m_app.ref().notifier(themeSettingProvider).update([scale](ThemeProps props) {
        props.textScale = scale;
        return props;
    });
}

void SystemControllerExt::changeHotKeyActions(QList<HotKeyAction> actions) {
    QList<HotKeyAction> kept;
    for (const HotKeyAction& action : actions) {
        const bool taken = std::any_of(kept.cbegin(), kept.cend(),
                                       [&action](const HotKeyAction& other) { return other.action == action.action; });
        if (!taken)
            kept.append(action);
    }
    m_app.ref().notifier(hotKeyActionsProvider).setState(kept);
}

void SystemControllerExt::updateSystemProxy() {
    m_app.ref().notifier(networkSettingProvider).update([](NetworkProps props) {
        props.systemProxy = !props.systemProxy;
        return props;
    });
}

void SystemControllerExt::updateTun() {
    m_app.ref().notifier(patchClashConfigProvider).update([](ClashConfig config) {
        config.tun.enable = !config.tun.enable;
        return config;
    });
}

bool SystemControllerExt::isPortInUse(qint64 port) const {
    if (port < 1 || port > 65535)
        return false;
    for (const QHostAddress& address : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::Any)}) {
        QTcpServer probe;
        if (!probe.listen(address, quint16(port)) &&
            probe.serverError() == QAbstractSocket::AddressInUseError)
            return true;
    }
    return false;
}

// ---- Deep links ------------------------------------------------------------------------------------------

void SystemControllerExt::initLink() {
    if (!m_desktop)
        return;
    m_desktop->linkManager().initAppLinksListen(
        [this](const QString& address) { runDetached(offerProfile(address), QStringLiteral("deep link")); });
}

QCoro::Task<void> SystemControllerExt::offerProfile(QString address) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    const AppLocalizations& texts = appLocalizations();
    MessageOptions options;
    options.title = texts.add() + texts.profile();
    // The dialog shows plain text: the address stands between blanks, as it would be set off visually.
    const QString message = texts.doYouWantToPass() + QStringLiteral(" ") + address + QStringLiteral(" ") +
                            texts.create() + texts.profile();
    const std::optional<bool> confirmed = co_await globalState().showMessage(message, options);
    alive.check();
    if (confirmed.value_or(false))
        runDetached(m_app.profiles().addProfileFormURL(address), QStringLiteral("add profile"));
}

// ---- View state ------------------------------------------------------------------------------------------

void SystemControllerExt::updateViewSize(QSize size) {
    // After the frame being built: the state must not change while a frame is drawn.
    QTimer::singleShot(0, [this, size] { m_app.ref().notifier(viewSizeProvider).setState(QSizeF(size)); });
}

QCoro::Task<void> SystemControllerExt::updateLocalIp() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    ProviderContainer& ref = m_app.ref();
    ref.notifier(localIpProvider).setState(std::nullopt);
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(m_timings.localIpPause);
    co_await qCoro(&pause, &QTimer::timeout);
    alive.check();
    const QString address = co_await getLocalIpAddress();
    alive.check();
    ref.notifier(localIpProvider).setState(address);
}

void SystemControllerExt::updateBrightness() {
    QTimer::singleShot(
        0, [this] { m_app.ref().notifier(systemBrightnessProvider).setState(platformBrightness()); });
}

} // namespace velyn
