#include "init_controller_ext.h"

#include "account/api_client.h"
#include "account/endpoints.h"
#include "account/idle_services.h"
#include "account/polling_service.h"
#include "account/request.h"
#include "account/subscription_profile.h"
#include "account/velyn_auth_service.h"
#include "account/web_links.h"
#include "app_controller.h"
#include "common/clock.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "common/future_ext.h"
#include "common/identifiers.h"
#include "common/print.h"
#include "core_controller_ext.h"
#include "desktop_services.h"
#include "l10n/app_localizations.h"
#include "l10n/message_locale.h"
#include "l10n/message_registry.h"
#include "profiles_controller_ext.h"
#include "quick_connect_host.h"
#include "setup_controller_ext.h"
#include "state/account_providers.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/global_state.h"
#include "state/network_detection.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "storage/app_path.h"
#include "storage/preferences.h"
#include "system_controller_ext.h"

#include <QCoroTask>
#include <QFile>
#include <cstdio>
#include <exception>
#include <optional>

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
    // A core that could not be started or initialised has been told; the profile waits for the next
    // connect, which brings up a fresh core, rather than fail against this one with a misleading message.
    if (m_app.core().coreFailure()) {
        commonPrint().log(QStringLiteral("init status waits: the core could not be started or initialised"));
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

namespace {

// The subscription store's view of the controller: the container's profile list and the profile
// operations.
class ControllerSubscriptionHost final : public SubscriptionProfileHost {
public:
    explicit ControllerSubscriptionHost(AppController& app)
        : m_app(app) {}

    std::optional<Profile> currentProfile() const override {
        return getProfile(profiles(), m_app.ref().read(currentProfileIdProvider));
    }
    QList<Profile> profiles() const override { return m_app.ref().read(profilesProvider); }
    qint64 nextProfileId() override { return snowflake().id(); }
    QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes) override {
        return profileFiles().saveFile(std::move(profile), std::move(bytes));
    }
    void putProfile(const Profile& profile) override { m_app.profiles().putProfile(profile); }
    QCoro::Task<void> deleteProfile(qint64 id) override { return m_app.profiles().deleteProfile(id); }
    QCoro::Task<void> applyProfile(bool force) override { return m_app.setup().applyProfile(force); }

private:
    AppController& m_app;
};

// A failure of the refresh, as far as the refresh tells them apart.
struct RefreshFailure {
    std::optional<SubscriptionErrorCode> code; // none: not a subscription failure
    QString message;
};

RefreshFailure describeRefreshFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SubscriptionException& error) {
        return {error.code(), error.message()};
    } catch (...) {
        return {std::nullopt, errorText(std::current_exception())};
    }
}

QString textOf(const Json& reply, const char* key) {
    const auto value = reply.find(key);
    if (value == reply.end() || !value->is_string())
        return QString();
    return QString::fromStdString(value->get<std::string>());
}

bool hasText(const Json& reply, const char* key) {
    const auto value = reply.find(key);
    return value != reply.end() && value->is_string();
}

// The sign-out reports its own failures; nothing of it may escape the refresh.
QCoro::Task<void> signOut(VelynAuthService& auth) {
    try {
        co_await auth.logout();
    } catch (const std::exception& error) {
        commonPrint().log(QStringLiteral("logout failed: ") + errorText(error), LogLevel::warning);
    }
}

} // namespace

// ---- Services ---------------------------------------------------------------------------------------------

void InitControllerExt::useAccountServices(AccountServices services) {
    m_accountServices = std::move(services);
}

VelynAuthService& InitControllerExt::authService() const {
    return m_accountServices.auth ? *m_accountServices.auth : VelynAuthService::instance();
}

AccountStatusNotifier& InitControllerExt::accountStatus() const {
    return m_accountServices.status ? *m_accountServices.status : accountStatusNotifier();
}

QString InitControllerExt::viewLanguageCode() const {
    if (m_accountServices.languageCode)
        return canonicalLanguageCode(m_accountServices.languageCode());
    const QString name = l10n::MessageRegistry::instance().currentLanguageName();
    return canonicalLanguageCode(l10n::languagePartOf(name));
}

// ---- Subscription refresh ---------------------------------------------------------------------------------

QCoro::Task<void> InitControllerExt::keepSubscription(SubscriptionResponse response) {
    ControllerSubscriptionHost host(m_app);
    co_await saveSubscriptionAsProfile(host, std::move(response));
}

QCoro::Task<void> InitControllerExt::_refreshSubscription(bool force) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    VelynAuthService& auth = authService();
    AccountStatusNotifier& status = accountStatus();
    std::exception_ptr failure;
    try {
        const std::optional<SubscriptionResponse> response = co_await auth.fetchSubscription();
        alive.check();
        if (!response || response->content.isEmpty())
            co_return;
        ControllerSubscriptionHost host(m_app);
        co_await saveSubscriptionAsProfile(host, *response, force);
        alive.check();
        status.setNormal();
        co_return;
    } catch (...) {
        rethrowIfOwnerGone();
        failure = std::current_exception();
    }
    // The failure may have come after a wait that outlived the controller.
    alive.check();

    const RefreshFailure what = describeRefreshFailure(failure);
    if (!what.code) {
        commonPrint().log(QStringLiteral("refreshSubscription failed: ") + what.message, LogLevel::error);
        globalState().showNotifier(appLocalizations().subscriptionRefreshFailed());
        co_return;
    }
    switch (*what.code) {
    case SubscriptionErrorCode::network:
        // The profile in force stays: the user keeps working on the last configuration.
        commonPrint().log(QStringLiteral("refreshSubscription soft-fail (") + enumQName(*what.code) +
                              QStringLiteral("): ") + what.message,
                          LogLevel::warning);
        globalState().showNotifier(appLocalizations().subscriptionRefreshFailed());
        break;
    case SubscriptionErrorCode::unauthorized:
        co_await signOut(auth);
        alive.check();
        break;
    case SubscriptionErrorCode::banned:
        setBannedAndHandle();
        break;
    case SubscriptionErrorCode::expired:
        setExpiredAndHandle();
        break;
    }
}

QCoro::Task<void> InitControllerExt::_forceFreshSubscriptionOnStartup() {
    if (!authService().user())
        co_return;
    co_await _refreshSubscription(true);
}

QCoro::Task<void> InitControllerExt::refreshSubscriptionManually() {
    const qint64 now = Clock::instance().nowMillis();
    const qint64 interval =
        std::chrono::duration_cast<std::chrono::milliseconds>(kManualRefreshInterval).count();
    if (m_app.lastManualRefresh && now - *m_app.lastManualRefresh < interval)
        co_return;
    // Counted from the start, whatever the outcome: a failing refresh must not be retried in a loop either.
    m_app.lastManualRefresh = now;
    co_await _refreshSubscription();
}

QCoro::Task<void> InitControllerExt::refreshSubscriptionNow() {
    co_await _refreshSubscription(true);
}

// ---- Account state ----------------------------------------------------------------------------------------

void InitControllerExt::setBannedAndHandle() {
    accountStatus().setBanned();
    _handleInvalidAccountStatus();
}

void InitControllerExt::setExpiredAndHandle() {
    accountStatus().setExpired();
    _handleInvalidAccountStatus();
}

void InitControllerExt::_initAccountStatusCallbacks() {
    AccountStatusNotifier& status = accountStatus();
    VelynAuthService& auth = authService();
    ApiClient& api = m_accountServices.api ? *m_accountServices.api : ApiClient::instance();
    SessionCheckService& sessionCheck =
        m_accountServices.sessionCheck ? *m_accountServices.sessionCheck : SessionCheckService::instance();
    PollingService& polling =
        m_accountServices.polling ? *m_accountServices.polling : PollingService::instance();

    const auto banned = [this] { setBannedAndHandle(); };
    const auto expired = [this] { setExpiredAndHandle(); };
    // An expiry is only lifted by a refresh that succeeds, not by a poll that calls the account normal.
    const auto normal = [&status] {
        if (status.state() != AccountStatus::expired)
            status.setNormal();
    };
    const auto forceLogout = [&auth] { runDetached(auth.logout(), QStringLiteral("logout")); };
    const auto subscriptionChanged = [this] {
        runDetached(_refreshSubscription(), QStringLiteral("refreshSubscription"));
    };

    api.onBanned = banned;
    api.onExpired = expired;
    sessionCheck.onBanned = banned;
    sessionCheck.onNormal = normal;
    polling.onBanned = banned;
    polling.onExpired = expired;
    polling.onForceLogout = forceLogout;
    polling.onNormal = normal;
    polling.onSubscriptionChanged = subscriptionChanged;
}

void InitControllerExt::_checkInitialAccountStatus() {
    const std::optional<Profile> current =
        getProfile(m_app.ref().read(profilesProvider), m_app.ref().read(currentProfileIdProvider));
    const qint64 expire = current && current->subscriptionInfo ? current->subscriptionInfo->expire : 0;
    if (expire <= 0)
        return;
    if (Clock::instance().nowMillis() > expire * 1000)
        accountStatus().setExpired();
}

void InitControllerExt::_handleInvalidAccountStatus() {
    if (m_app.ref().read(isStartProvider)) {
        runDetached(m_app.setup().updateStatus(false), QStringLiteral("updateStatus"));
        return;
    }
    runDetached(TrafficReportService::instance().close(), QStringLiteral("TrafficReportService.close"));
}

// ---- Update check -----------------------------------------------------------------------------------------

QCoro::Task<void> InitControllerExt::autoCheckUpdate() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    if (!m_app.ref().read(appSettingProvider).autoCheckUpdate)
        co_return;
    Request& request = m_accountServices.request ? *m_accountServices.request : Request::instance();
    const std::optional<Json> reply = co_await request.checkAppVersionConfig();
    alive.check();
    if (!reply)
        co_return;
    // A check in the background: a dialog that cannot be shown is logged, never raised.
    std::exception_ptr failure;
    try {
        co_await _showVersionUpdateDialog(*reply);
        alive.check();
    } catch (...) {
        rethrowIfOwnerGone();
        failure = std::current_exception();
    }
    if (failure)
        commonPrint().log(QStringLiteral("autoCheckUpdate failed: ") + errorText(failure), LogLevel::warning);
}

QCoro::Task<void> InitControllerExt::_showVersionUpdateDialog(Json versionReply) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    const QString latest = textOf(versionReply, "latest_version");
    QString address = textOf(versionReply, "update_url");
    if (address.isEmpty())
        address = siteOrigin() + QStringLiteral("/#download");

    const bool chinese = viewLanguageCode() == QStringLiteral("zh");
    const char* preferred = chinese ? "update_message_zh" : "update_message";
    const char* fallback = chinese ? "update_message" : "update_message_zh";
    const QString message = textOf(versionReply, hasText(versionReply, preferred) ? preferred : fallback);

    // The version stands out above the message as the dialog's heading line.
    MessageOptions options;
    options.heading = QStringLiteral("v") + latest;
    options.title = appLocalizations().discoverNewVersion();
    options.confirmText = appLocalizations().goDownload();
    options.cancelText = appLocalizations().cancel();
    const std::optional<bool> answer = co_await globalState().showMessage(message, options);
    alive.check();
    if (answer != true)
        co_return;
    // The address comes from the backend: only a web address is handed to the browser.
    browserOpener().open(checkedWebAddress(address));
}

} // namespace velyn
