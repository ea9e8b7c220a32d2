// The subscription refresh, the account-state handlers and the update check of the start-up family.

#include "app_controller.h"
#include "init_controller_ext.h"
#include "profiles_controller_ext.h"
#include "setup_controller_ext.h"

#include "account/api_client.h"
#include "common/clock.h"
#include "common/detached.h"
#include "account/endpoints.h"
#include "common/error_text.h"
#include "common/identifiers.h"
#include "common/print.h"
#include "account/request.h"
#include "account/web_links.h"
#include "l10n/app_localizations.h"
#include "l10n/message_locale.h"
#include "l10n/message_registry.h"
#include "state/account_providers.h"
#include "state/derived_providers.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "account/idle_services.h"
#include "account/polling_service.h"
#include "account/subscription_profile.h"
#include "account/velyn_auth_service.h"
#include "state/global_state.h"

#include <QCoroTask>

#include <optional>

namespace velyn {

namespace {

// The subscription store's view of the controller: the container's profile list and the profile
// operations.
class ControllerSubscriptionHost final : public SubscriptionProfileHost {
public:
    // Only a reference is kept, so the controller has to outlive the host's use.
    explicit ControllerSubscriptionHost(AppController& app)
        : m_app(app) {}

    // The id and the list are read afresh on each call, so the answer follows changes made while a
    // save is under way.
    std::optional<Profile> currentProfile() const override {
        return getProfile(profiles(), m_app.ref().read(currentProfileIdProvider));
    }
    QList<Profile> profiles() const override { return m_app.ref().read(profilesProvider); }
    qint64 nextProfileId() override { return snowflake().id(); }
    QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes) override {
        return profileFiles().saveFile(std::move(profile), std::move(bytes));
    }
    // Goes through the controller's own putProfile, so a profile that arrives while none is
    // selected also becomes the current one.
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

// Rethrowing the stored pointer lets the catch clauses sort it by type: a SubscriptionException
// gives its code and its own message, anything else an empty code and the general error text. The
// pointer must not be null, since rethrowing a null one is undefined.
RefreshFailure describeRefreshFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SubscriptionException& error) {
        return {error.code(), error.message()};
    } catch (...) {
        return {std::nullopt, errorText(std::current_exception())};
    }
}

// A missing key and a value of another type both read as empty text, so a number where a string is
// expected shows as nothing instead of throwing.
QString textOf(const Json& reply, const char* key) {
    const auto value = reply.find(key);
    if (value == reply.end() || !value->is_string())
        return QString();
    return QString::fromStdString(value->get<std::string>());
}

// Tells an empty string from an absent one, which textOf cannot: for a key holding "" this is true
// while textOf gives empty text.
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
    // The pointers are kept but not owned. Call this before _initAccountStatusCallbacks, which
    // picks its services once and binds handlers to them; a later replacement would reach only the
    // lookups made on each call.
    m_accountServices = std::move(services);
}

// Resolved on each call; the process-wide service is asked for only when none was handed in.
VelynAuthService& InitControllerExt::authService() const {
    return m_accountServices.auth ? *m_accountServices.auth : VelynAuthService::instance();
}

AccountStatusNotifier& InitControllerExt::accountStatus() const {
    return m_accountServices.status ? *m_accountServices.status : accountStatusNotifier();
}

// Both sources end in canonicalLanguageCode, so the result can be compared with a plain code such
// as zh. The catalogue's name is cut down to its language part first.
QString InitControllerExt::viewLanguageCode() const {
    if (m_accountServices.languageCode)
        return canonicalLanguageCode(m_accountServices.languageCode());
    const QString name = l10n::MessageRegistry::instance().currentLanguageName();
    return canonicalLanguageCode(l10n::languagePartOf(name));
}

// ---- Subscription refresh ---------------------------------------------------------------------------------

QCoro::Task<void> InitControllerExt::keepSubscription(SubscriptionResponse response) {
    // The host lives in this coroutine's frame, so it stays valid through every wait of the save.
    ControllerSubscriptionHost host(m_app);
    co_await saveSubscriptionAsProfile(host, std::move(response));
}

// Fetches, stores and then clears the account state, in that order. A failure is only kept in the
// handler and dealt with below it, because C++ allows no co_await inside a catch block and the
// unauthorized case has to await the sign-out.
QCoro::Task<void> InitControllerExt::_refreshSubscription(bool force) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    VelynAuthService& auth = authService();
    AccountStatusNotifier& status = accountStatus();
    std::exception_ptr failure;
    try {
        const std::optional<SubscriptionResponse> response = co_await auth.fetchSubscription();
        alive.check();
        // No subscription, or one without content, does not count as a failure: the profile and
        // the account state stay as they were and no notice is shown.
        if (!response || response->content.isEmpty())
            co_return;
        ControllerSubscriptionHost host(m_app);
        co_await saveSubscriptionAsProfile(host, *response, force);
        alive.check();
        // Reached only once the download is stored as well, so a failed save leaves the earlier
        // state standing. This is also the step that lifts an expiry, which the poll handler
        // leaves alone.
        status.setNormal();
        co_return;
    } catch (...) {
        // A controller that has gone must leave as that exception; kept as an ordinary failure it
        // would be logged and shown to the user.
        rethrowIfOwnerGone();
        failure = std::current_exception();
    }
    // The failure may have come after a wait that outlived the controller.
    alive.check();

    const RefreshFailure what = describeRefreshFailure(failure);
    if (!what.code) {
        // Anything without a subscription code, such as a profile that could not be saved, is
        // logged as an error, while a network failure below is a warning. The user reads the same
        // words for both.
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
    // Without a signed-in user there is nothing to fetch, so the start goes on without a request
    // or a failure notice.
    if (!authService().user())
        co_return;
    co_await _refreshSubscription(true);
}

QCoro::Task<void> InitControllerExt::refreshSubscriptionManually() {
    const qint64 now = Clock::instance().nowMillis();
    const qint64 interval =
        std::chrono::duration_cast<std::chrono::milliseconds>(kManualRefreshInterval).count();
    // With the previous refresh started at 100000 ms, a call at 129999 does nothing, while one at
    // 130000 runs because 30000 is not below the interval. The first call finds no earlier time
    // and runs.
    if (m_app.lastManualRefresh && now - *m_app.lastManualRefresh < interval)
        co_return;
    // Counted from the start, whatever the outcome: a failing refresh must not be retried in a loop either.
    m_app.lastManualRefresh = now;
    co_await _refreshSubscription();
}

QCoro::Task<void> InitControllerExt::refreshSubscriptionNow() {
    // Neither reads nor moves lastManualRefresh, so it runs inside the manual interval too and
    // does not delay the next manual refresh.
    co_await _refreshSubscription(true);
}

// ---- Account state ----------------------------------------------------------------------------------------

void InitControllerExt::setBannedAndHandle() {
    // The state is set before the handling, so whatever the handling sets off already finds the
    // account marked.
    accountStatus().setBanned();
    _handleInvalidAccountStatus();
}

void InitControllerExt::setExpiredAndHandle() {
    accountStatus().setExpired();
    _handleInvalidAccountStatus();
}

// Connects the services' events to this controller. The handlers hold this object, the status and
// the sign-in service by reference, so all of them have to live as long as the events can fire.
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
        // A ban, unlike an expiry, is lifted here: banned passes the test and becomes normal,
        // expired stays.
        if (status.state() != AccountStatus::expired)
            status.setNormal();
    };
    // The handlers return nothing and cannot await, so the sign-out and the refresh run detached
    // under a name.
    const auto forceLogout = [&auth] { runDetached(auth.logout(), QStringLiteral("logout")); };
    const auto subscriptionChanged = [this] {
        runDetached(_refreshSubscription(), QStringLiteral("refreshSubscription"));
    };

    // Assigning replaces an earlier handler, so a second call does not make one event act twice.
    // The session check is given no expiry handler; that event is taken from the API client and
    // the polling.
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
    // Works from the expiry stored with the current profile, so it needs no answer from the
    // network.
    const std::optional<Profile> current =
        getProfile(m_app.ref().read(profilesProvider), m_app.ref().read(currentProfileIdProvider));
    // No current profile, no subscription details and an expiry of 0 all come out as 0 and leave
    // the state untouched.
    const qint64 expire = current && current->subscriptionInfo ? current->subscriptionInfo->expire : 0;
    if (expire <= 0)
        return;
    // The expiry counts seconds and the clock milliseconds: 1700000000 becomes 1700000000000, and
    // the account is marked from the millisecond after that. Only the state is set; the handling
    // for an invalid account is not run from here.
    if (Clock::instance().nowMillis() > expire * 1000)
        accountStatus().setExpired();
}

void InitControllerExt::_handleInvalidAccountStatus() {
    // When started, switching off through updateStatus(false) is all that is done here. Otherwise
    // there is nothing to switch off and only the traffic report is closed.
    if (m_app.ref().read(isStartProvider)) {
        runDetached(m_app.setup().updateStatus(false), QStringLiteral("updateStatus"));
        return;
    }
    runDetached(TrafficReportService::instance().close(), QStringLiteral("TrafficReportService.close"));
}

// ---- Update check -----------------------------------------------------------------------------------------

QCoro::Task<void> InitControllerExt::autoCheckUpdate() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    // The setting is read before anything is sent, so with the check turned off no request goes
    // out.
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

// The reply is taken by value, so the coroutine's frame owns it for as long as the dialog is open.
QCoro::Task<void> InitControllerExt::_showVersionUpdateDialog(Json versionReply) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    const QString latest = textOf(versionReply, "latest_version");
    QString address = textOf(versionReply, "update_url");
    if (address.isEmpty())
        address = siteOrigin() + QStringLiteral("/#download");

    // Each language falls back to the other one's message. The choice goes by presence, not by
    // length: with zh, an empty update_message_zh is still the one shown, and update_message is
    // used only when that key is absent or not a string.
    const bool chinese = viewLanguageCode() == QStringLiteral("zh");
    const char* preferred = chinese ? "update_message_zh" : "update_message";
    const char* fallback = chinese ? "update_message" : "update_message_zh";
    const QString message = textOf(versionReply, hasText(versionReply, preferred) ? preferred : fallback);

    // The version stands out above the message: two line breaks apart, as the dialog's heading line.
    const QString text = QStringLiteral("v") + latest + QStringLiteral("\n\n") + message;
    MessageOptions options;
    options.title = appLocalizations().discoverNewVersion();
    options.confirmText = appLocalizations().goDownload();
    options.cancelText = appLocalizations().cancel();
    const std::optional<bool> answer = co_await globalState().showMessage(text, options);
    alive.check();
    // The answer is optional, and both an empty one and false compare unequal to true, so the
    // browser opens on a clear yes only.
    if (answer != true)
        co_return;
    // The address comes from the backend: only a web address is handed to the browser.
    browserOpener().open(checkedWebAddress(address));
}

} // namespace velyn
