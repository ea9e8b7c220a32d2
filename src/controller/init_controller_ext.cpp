#include "init_controller_ext.h"

#include "storage/app_path.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "common/future_ext.h"
#include "storage/preferences.h"
#include "common/print.h"
#include "app_controller.h"
#include "core_controller_ext.h"
#include "desktop_services.h"
#include "profiles_controller_ext.h"
#include "setup_controller_ext.h"
#include "system_controller_ext.h"
#include "l10n/app_localizations.h"
#include "state/app_state_providers.h"
#include "state/network_detection.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "account/idle_services.h"
#include "quick_connect_host.h"
#include "account/velyn_auth_service.h"
#include "state/global_state.h"

#include <QFile>

#include <cstdio>
#include <exception>

namespace velyn {

namespace {

// Quick connect's set-up: loads its stored switch and becomes the node switch of the network check.
QCoro::Task<void> startQuickConnect() {
    QuickConnect& quick = quickConnect();
    setNodeFailover([&quick] { return quick.canFailover(); }, [&quick] { return quick.failover(); });
    co_await quick.init();
}

void printToConsole(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// An exception that nothing caught ends the program through the terminate handler. The program's handler
// logs it first and then hands over to the one that was there before. Installed once per process.
std::terminate_handler& previousTerminateHandler() {
    static std::terminate_handler previous = nullptr;
    return previous;
}

void logAndTerminate() {
    const QString what = errorText(std::current_exception(), QStringLiteral("unknown error"));
    // C++ keeps no trace of where an exception was thrown; the stack part stays empty.
    commonPrint().log(QStringLiteral("exception: ") + what + QStringLiteral(" stack: "), LogLevel::warning);
    if (std::terminate_handler previous = previousTerminateHandler())
        previous();
    std::abort();
}

void wrapErrorHandler() {
    static const bool installed = [] {
        previousTerminateHandler() = std::set_terminate(&logAndTerminate);
        return true;
    }();
    Q_UNUSED(installed);
}

QCoro::Task<void> startProcessWideAccountService() {
    co_await initAuthService();
}

} // namespace

InitControllerExt::InitControllerExt(AppController& app)
    : m_app(app) {}

InitControllerExt::~InitControllerExt() = default;

QCoro::Task<void> InitControllerExt::_init() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    ProviderContainer& ref = m_app.ref();
    DesktopServices* desktop = m_app.system().desktop();

    wrapErrorHandler();
    runDetached(m_app.system().updateTray(), QStringLiteral("tray"));
    runDetached(m_app.profiles().autoUpdateProfiles(), QStringLiteral("profile auto-update"));

    m_updateCheckTimer = std::make_unique<QTimer>();
    m_updateCheckTimer->setSingleShot(true);
    QObject::connect(m_updateCheckTimer.get(), &QTimer::timeout,
                     [this] { runDetached(autoCheckUpdate(), QStringLiteral("update check")); });
    m_updateCheckTimer->start(m_startOptions.updateCheckDelay);

    const AppSettingProps settings = ref.read(appSettingProvider);
    if (desktop) {
        runDetached(desktop->autoLaunch().updateStatus(settings.autoLaunch),
                    QStringLiteral("launch at login"));
        if (settings.silentLaunch) {
            runDetached(desktop->window().hide(), QStringLiteral("window"));
        } else {
            runDetached(desktop->window().show(), QStringLiteral("window"));
        }
    }

    // Before anything may change them again; the single-instance lock is held, so no other run owns them.
    if (desktop) {
        co_await desktop->undoLeftoverChanges();
        alive.check();
    }
    co_await _handleFailedPreference();
    alive.check();
    if (m_app.system().exitStarted())
        co_return;
    co_await _handlerDisclaimer();
    alive.check();
    co_await _showCrashlyticsTip();
    alive.check();
    co_await connectCoreAndAccount();
    alive.check();
    _initAccountStatusCallbacks();
    _checkInitialAccountStatus();
    co_await initCoreOnStart();
    alive.check();
    co_await _forceFreshSubscriptionOnStartup();
    alive.check();
    co_await startQuickConnect();
    alive.check();
    co_await _initStatus();
    alive.check();

    TimeoutOptions<void> closeCap;
    closeCap.timeout = m_startOptions.trafficReportCloseCap;
    runDetached(withTimeout(TrafficReportService::instance().close(), closeCap),
                QStringLiteral("traffic report"));

    ref.notifier(initProvider).setState(true);
}

QCoro::Task<void> InitControllerExt::_handleFailedPreference() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    // Awaited into a variable: GCC 12 corrupts the frame of a coroutine that co_awaits inside a condition.
    const bool stored = co_await preferences().isInit();
    alive.check();
    if (stored)
        co_return;
    const AppLocalizations& texts = appLocalizations();
    MessageOptions options;
    options.title = texts.tip();
    std::optional<bool> confirmed;
    try {
        confirmed = co_await globalState().showMessage(texts.cacheCorrupt(), options);
        alive.check();
    } catch (...) {
        rethrowIfOwnerGone();
        reportUnhandledError(QStringLiteral("damaged preferences"), std::current_exception());
    }
    if (confirmed.value_or(false)) {
        const QString path = co_await appPath().sharedPreferencesPath();
        alive.check();
        QFile::remove(path);
    }
    co_await m_app.system().handleExit();
}

QCoro::Task<void> InitControllerExt::_handlerDisclaimer() {
    ProviderContainer& ref = m_app.ref();
    if (!ref.read(appSettingProvider).disclaimerAccepted) {
        ref.notifier(appSettingProvider).update([](AppSettingProps props) {
            props.disclaimerAccepted = true;
            return props;
        });
    }
    co_return;
}

QCoro::Task<void> InitControllerExt::_showCrashlyticsTip() {
    // Crash reports are never sent from this program, so there is nothing to ask about.
    co_return;
}

QCoro::Task<void> InitControllerExt::connectCoreAndAccount() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    // Started together; the core may hold up the start only for its cap, and its attempt keeps running
    // (and still sets the core's status) after that.
    TimeoutOptions<void> cap;
    cap.timeout = m_startOptions.coreConnectCap;
    const auto printLine = m_startOptions.printLine ? m_startOptions.printLine : printToConsole;
    cap.onTimeout = [printLine] {
        printLine(QStringLiteral("[Velyn] _connectCore timeout \u2014 continuing without core"));
    };
    QCoro::Task<void> core = withTimeout(m_app.core()._connectCore(), cap);
    const auto startAccount = m_startOptions.startAccountService ? m_startOptions.startAccountService
                                                                 : startProcessWideAccountService;
    QCoro::Task<void> account = startAccount();
    co_await std::move(core);
    alive.check();
    co_await std::move(account);
}

QCoro::Task<void> InitControllerExt::initCoreOnStart() {
    // A core that cannot be set up (its geo-data files missing, or a wrong answer to one of its commands)
    // must not keep the start from completing: the program runs on, and the core error tells what happened.
    co_await m_app.core().initCoreReportingFailure();
}

QCoro::Task<void> InitControllerExt::_initStatus() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    if (!globalState().needInitStatus) {
        commonPrint().log(QStringLiteral("init status cancel"));
        co_return;
    }
    commonPrint().log(QStringLiteral("init status"));
    ProviderContainer& ref = m_app.ref();
    if (globalState().isStart() || ref.read(appSettingProvider).autoRun) {
        co_await m_app.setup().updateStatus(true, true);
        alive.check();
    } else {
        co_await m_app.setup().applyProfile(true);
        alive.check();
    }
}

} // namespace velyn
