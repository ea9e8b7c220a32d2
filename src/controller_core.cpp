#include "controller_core.h"

#include "common/error_text.h"
#include "common/print.h"
#include "controller.h"
#include "controller_desktop.h"
#include "controller_proxies.h"
#include "controller_setup.h"
#include "controller_system.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "providers/app_state_providers.h"
#include "providers/derived_providers.h"
#include "providers/state_container.h"
#include "state.h"

#include <QCoroSignal>
#include <QTimer>

namespace velyn {

namespace {

// A failure as text; one that is not a standard exception says "unknown error".
QString failureText(std::exception_ptr error) {
    return velyn::errorText(std::move(error), QStringLiteral("unknown error"));
}

// The core's start as one outcome: "" once it connected, else why not (a failure becomes its text).
QCoro::Task<QString> preloadText(CoreController& core) {
    try {
        QString error = co_await core.preload();
        co_return error;
    } catch (...) {
        co_return failureText(std::current_exception());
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

QCoro::Task<void> CoreControllerExt::_connectCore() {
    ProviderContainer& ref = m_app.ref();
    ref.notifier(coreStatusProvider).setState(CoreStatus::connecting);
    // Both started together: the connecting state shows for at least the pause.
    QCoro::Task<QString> starting = preloadText(coreController());
    QCoro::Task<void> shown = pause(m_timings.minConnecting);
    const QString error = co_await std::move(starting);
    co_await std::move(shown);
    if (!error.isEmpty()) {
        ref.notifier(coreStatusProvider).setState(CoreStatus::disconnected);
        ref.notifier(coreErrorProvider).setState(error);
        // Shown on the root view while there is one, and not logged: the core error holds it.
        if (MessageHost* host = globalState().messageHost())
            host->showNotifier(error, std::nullopt);
        co_return;
    }
    ref.notifier(coreStatusProvider).setState(CoreStatus::connected);
    ref.notifier(coreErrorProvider).setState(std::nullopt);
}

QCoro::Task<void> CoreControllerExt::_initCore() {
    CoreController& core = coreController();
    if (co_await core.isInit()) {
        co_await m_app.proxies().updateGroups();
        co_return;
    }
    const int version = static_cast<int>(m_app.ref().read(versionProvider));
    co_await core.init(version);
}

QCoro::Task<void> CoreControllerExt::restartCore(bool start) {
    ProviderContainer& ref = m_app.ref();
    ref.notifier(coreStatusProvider).setState(CoreStatus::disconnected);
    co_await coreController().shutdown(true);
    co_await _connectCore();
    co_await _initCore();
    if (start || ref.read(isStartProvider)) {
        co_await m_app.setup().updateStatus(true, true);
    } else {
        co_await m_app.setup().applyProfile(true);
    }
}

QCoro::Task<bool> CoreControllerExt::tryStartCore() {
    if (coreController().isCompleted())
        co_return false;
    co_await restartCore(true);
    co_return true;
}

QCoro::Task<Result<bool>> CoreControllerExt::_requestAdmin(bool enable) {
    ProviderContainer& ref = m_app.ref();
    const bool realTunEnable = ref.read(realTunEnableProvider);
    DesktopServices* desktop = m_app.system().desktop();
    if (enable && !realTunEnable && desktop) {
        System& system = desktop->system();
        const AuthorizeCode code = co_await system.authorizeCore();
        if (code == AuthorizeCode::success) {
            // A grant the system reported may still not have taken (the prompt's command can succeed
            // without changing the executable). Restarting then would apply again, prompt again and
            // restart again without end; so the rights are checked once more first.
            const bool granted = co_await system.checkIsAdmin();
            if (granted) {
                co_await restartCore();
                co_return Result<bool>::error(QString());
            }
            commonPrint().log(QStringLiteral("core rights still missing after the grant"), LogLevel::warning);
            globalState().showNotifier(QStringLiteral("TUN: ") + appLocalizations().tunDesc());
            enable = false;
        } else if (code == AuthorizeCode::error) {
            enable = false;
        }
    }
    ref.notifier(realTunEnableProvider).setState(enable);
    co_return Result<bool>::success(enable);
}

} // namespace velyn
