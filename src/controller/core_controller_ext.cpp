#include "core_controller_ext.h"

#include "app_controller.h"
#include "common/clock.h"
#include "common/error_text.h"
#include "common/print.h"
#include "core/core_controller.h"
#include "core/core_handler_interface.h"
#include "desktop_services.h"
#include "l10n/app_localizations.h"
#include "proxies_controller_ext.h"
#include "setup_controller_ext.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/global_state.h"
#include "state/state_container.h"
#include "system_controller_ext.h"

#include <QCoroSignal>
#include <QTimer>

namespace velyn {

namespace {

// A failure as text; one that is not a standard exception says "unknown error".
QString coreFailureText(std::exception_ptr error) {
    return velyn::errorText(std::move(error), QStringLiteral("unknown error"));
}

// The core's start as one outcome: "" once it connected, else why not (a failure becomes its text).
QCoro::Task<QString> preloadText(CoreController& core) {
    try {
        QString error = co_await core.preload();
        co_return error;
    } catch (...) {
        rethrowIfOwnerGone();
        co_return coreFailureText(std::current_exception());
    }
}

QCoro::Task<void> pause(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await qCoro(&timer, &QTimer::timeout);
}

} // namespace

CoreController& CoreControllerExt::coreController() const {
    return m_core ? *m_core : velyn::coreController();
}

QCoro::Task<QList<TrackerInfo>> CoreControllerExt::getConnections() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    QList<TrackerInfo> connections = co_await coreController().getConnections();
    alive.check();
    co_return connections;
}

void CoreControllerExt::closeConnection(QString id) {
    coreController().closeConnection(std::move(id));
}

void CoreControllerExt::closeConnections() {
    coreController().closeConnections();
}

QCoro::Task<void> CoreControllerExt::_connectCore() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    ProviderContainer& ref = m_app.ref();
    ref.notifier(coreStatusProvider).setState(CoreStatus::connecting);
    // Both started together: the connecting state shows for at least the pause.
    QCoro::Task<QString> starting = preloadText(coreController());
    QCoro::Task<void> shown = pause(m_timings.minConnecting);
    const QString error = co_await std::move(starting);
    alive.check();
    co_await std::move(shown);
    alive.check();
    if (!error.isEmpty()) {
        ref.notifier(coreStatusProvider).setState(CoreStatus::disconnected);
        commonPrint().log(QStringLiteral("core not started: ") + error, LogLevel::warning);
        tellCoreFailure(error);
        co_return;
    }
    // Connected is not yet usable: the failure of an earlier attempt holds until the core is initialised.
    ref.notifier(coreStatusProvider).setState(CoreStatus::connected);
    ref.notifier(coreErrorProvider).setState(std::nullopt);
}

void CoreControllerExt::tellCoreFailure(const QString& reason) {
    m_coreFailure = reason;
    m_app.ref().notifier(coreErrorProvider).setState(reason);
    // Shown on the root view while there is one. The reason is the core's or the system's own text: the
    // user reads what it means for them, and the log keeps the reason.
    if (MessageHost* host = globalState().messageHost())
        host->showNotifier(appLocalizations().coreStartFailed(), std::nullopt);
}

QCoro::Task<void> CoreControllerExt::_initCore() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    CoreController& core = coreController();
    // Awaited into a variable: GCC 12 corrupts the frame of a coroutine that co_awaits inside a condition.
    const bool initialised = co_await core.isInit();
    alive.check();
    if (initialised) {
        co_await m_app.proxies().updateGroups();
        co_return;
    }
    const int version = static_cast<int>(m_app.ref().read(versionProvider));
    const bool done = co_await core.init(version);
    alive.check();
    // No answer reads as false too: either way nothing may run on the core.
    if (!done)
        throw CoreInitError("the core did not report itself initialised");
}

QCoro::Task<bool> CoreControllerExt::initCoreReportingFailure() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    // A core that did not come up has nothing to initialise, and its failure has been told.
    if (m_coreFailure && !coreController().isCompleted())
        co_return false;
    std::optional<QString> failure;
    bool initAnsweredWrongly = false;
    try {
        co_await _initCore();
        alive.check();
    } catch (const CoreWrongReplyError& error) {
        failure = QString::fromUtf8(error.what());
        initAnsweredWrongly = error.method() == ActionMethod::initClash;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // The failure may have come after a wait that outlived the controller.
    alive.check();
    if (!failure) {
        m_coreFailure.reset();
        co_return true;
    }
    if (!coreController().isCompleted()) {
        // Its start is still under way or has failed: `_connectCore` tells that, now or when its wait ends.
        commonPrint().log(QStringLiteral("core not initialised, it is not connected: ") + *failure,
                          LogLevel::warning);
        if (!m_coreFailure)
            m_coreFailure = *failure;
        co_return false;
    }
    commonPrint().log(QStringLiteral("init core failed: ") + *failure, LogLevel::warning);
    m_app.ref().notifier(coreErrorProvider).setState(*failure);
    if (initAnsweredWrongly) {
        const bool initialised = co_await initialisedAfterAll();
        alive.check();
        if (initialised) {
            commonPrint().log(QStringLiteral("the core reports itself initialised all the same"),
                              LogLevel::warning);
            m_coreFailure.reset();
            co_return true;
        }
    }
    tellCoreFailure(*failure);
    co_return false;
}

QCoro::Task<bool> CoreControllerExt::initialisedAfterAll() {
    // A wrong answer leaves open whether the core did what it was asked; one question settles it, and a
    // wrong answer to that one counts as no.
    try {
        const bool initialised = co_await coreController().isInit();
        co_return initialised;
    } catch (...) {
        rethrowIfOwnerGone();
    }
    co_return false;
}

QCoro::Task<void> CoreControllerExt::restartCore(bool start) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    ProviderContainer& ref = m_app.ref();
    ref.notifier(coreStatusProvider).setState(CoreStatus::disconnected);
    co_await coreController().shutdown(true);
    alive.check();
    co_await _connectCore();
    alive.check();
    const bool ready = co_await initCoreReportingFailure();
    alive.check();
    if (!ready) {
        // The failure has been told. Nothing can run on this core: a proxy that ran is stopped, and a start
        // asked for fails; the next connect brings up a fresh core.
        const bool wasRunning = ref.read(isStartProvider);
        if (wasRunning) {
            co_await m_app.setup().updateStatus(false);
            alive.check();
        }
        if (start || wasRunning)
            ref.notifier(startFailedProvider).setState(true);
        co_return;
    }
    if (start || ref.read(isStartProvider)) {
        co_await m_app.setup().updateStatus(true, true);
        alive.check();
    } else {
        co_await m_app.setup().applyProfile(true);
        alive.check();
    }
}

QCoro::Task<void> CoreControllerExt::recoverLostCore() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    ProviderContainer& ref = m_app.ref();
    // Without a running proxy nothing depends on the core: the next start brings it up. A restart under
    // way decides for itself whether the core came back.
    if (m_recovering || !ref.read(isStartProvider))
        co_return;
    if (!m_restarts.take()) {
        commonPrint().log(QStringLiteral("the core keeps ending: it is not started again"), LogLevel::warning);
        co_await giveUpCore();
        co_return;
    }
    commonPrint().log(QStringLiteral("the core ended while the proxy ran: starting it again"), LogLevel::warning);
    m_recovering = true;
    bool restarted = true;
    try {
        // The proxy counts as started, so the restart starts it again (unless the user stops it meanwhile).
        co_await restartCore();
        alive.check();
    } catch (const std::exception& error) {
        commonPrint().log(QStringLiteral("the core could not be started again: ") + QString::fromUtf8(error.what()),
                          LogLevel::warning);
        restarted = false;
    }
    alive.check();
    m_recovering = false;
    const bool failed = ref.read(startFailedProvider);
    if (!ref.read(isStartProvider) && !failed)
        co_return;
    if (!restarted || failed || m_coreFailure || ref.read(coreStatusProvider) != CoreStatus::connected)
        co_await giveUpCore();
}

QCoro::Task<void> CoreControllerExt::giveUpCore() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    // The network first, as the exit does: every other application of the user depends on it.
    try {
        co_await m_app.system().restoreNetwork();
        alive.check();
    } catch (const std::exception& error) {
        commonPrint().log(QStringLiteral("network settings not restored: ") + QString::fromUtf8(error.what()),
                          LogLevel::warning);
    }
    alive.check();
    ProviderContainer& ref = m_app.ref();
    // A restart that could not set the core up has stopped the proxy already.
    if (ref.read(isStartProvider)) {
        co_await m_app.setup().updateStatus(false);
        alive.check();
    }
    ref.notifier(startFailedProvider).setState(true);
}

QCoro::Task<bool> CoreControllerExt::tryStartCore() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    // A core that failed to start or initialise is not asked again: it is replaced.
    if (coreController().isCompleted() && !m_coreFailure)
        co_return false;
    co_await restartCore(true);
    alive.check();
    co_return true;
}

QCoro::Task<Result<bool>> CoreControllerExt::_requestAdmin(bool enable) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    ProviderContainer& ref = m_app.ref();
    const bool realTunEnable = ref.read(realTunEnableProvider);
    DesktopServices* desktop = m_app.system().desktop();
    if (enable && !realTunEnable && desktop) {
        System& system = desktop->system();
        const AuthorizeCode code = co_await system.authorizeCore();
        alive.check();
        if (code == AuthorizeCode::success) {
            // A grant the system reported may still not have taken (the prompt's command can succeed
            // without changing the executable). Restarting then would apply again, prompt again and
            // restart again without end; so the rights are checked once more first.
            const bool granted = co_await system.checkIsAdmin();
            alive.check();
            if (granted) {
                // The restart sets the core up again; it runs after the apply that asked for the rights.
                m_app.setup().runAfterApply([this] { return restartCore(); });
                co_return Result<bool>::error(QString());
            }
            commonPrint().log(QStringLiteral("core rights still missing after the grant"), LogLevel::warning);
            enable = false;
        } else if (code == AuthorizeCode::error) {
            enable = false;
        }
        // TUN was asked for and stays off: the user is told why, the setting keeps the wish for the next
        // apply, and the TUN card shows it off.
        if (!enable)
            globalState().showNotifier(appLocalizations().tunRightsFailed());
    }
    ref.notifier(realTunEnableProvider).setState(enable);
    co_return Result<bool>::success(enable);
}

QString geoDataNoReplyText() {
    return QStringLiteral("核心未响应，数据未更新，请确认核心正在运行后重试");
}

QCoro::Task<void> CoreControllerExt::updateGeoData(UpdateGeoDataParams params) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    CoreController& core = coreController();
    const QString reply = co_await core.updateGeoData(std::move(params));
    alive.check();
    // The bridge turns silence into a text of its own; it must not pass for the core's consent.
    if (reply == noReplyText(ActionMethod::updateGeoData))
        throw UserFacingError(geoDataNoReplyText());
    if (!reply.isEmpty())
        throw UserFacingError(reply);
}

QCoro::Task<std::optional<qint64>> CoreControllerExt::getMemory() {
    CoreController& core = coreController();
    if (!core.isCompleted())
        co_return std::nullopt;
    const qint64 bytes = co_await core.getMemory();
    co_return bytes;
}

QCoro::Task<void> CoreControllerExt::requestGc() {
    co_await coreController().requestGc();
}

} // namespace velyn
