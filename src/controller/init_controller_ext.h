#pragma once

#include "account/account_models.h"
#include "common/json.h"

#include <QCoroTask>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace velyn {

class AppController;
class AccountStatusNotifier;
class ApiClient;
class PollingService;
class Request;
class SessionCheckService;
class VelynAuthService;

// What the start sequence waits for, and the services it starts that tests replace.
struct StartOptions {
    // The core's connection may hold up the start this long; it goes on without the core after.
    std::chrono::milliseconds coreConnectCap = std::chrono::seconds(8);
    // The update check runs this long after the start.
    std::chrono::milliseconds updateCheckDelay = std::chrono::seconds(5);
    // The traffic report is given this long to close.
    std::chrono::milliseconds trafficReportCloseCap = std::chrono::seconds(3);
    // Starts the account service (the process-wide one by default).
    std::function<QCoro::Task<void>()> startAccountService;
    // Writes one line to the console, outside the logger.
    std::function<void(const QString&)> printLine;
};

// The start sequence, the subscription refresh, the account-state callbacks and the update check.
class InitControllerExt {
public:
    explicit InitControllerExt(AppController& app);
    ~InitControllerExt();

    void setStartOptions(StartOptions options) { m_startOptions = std::move(options); }

    // Start sequence (runs once, from `AppController::attach`).
    QCoro::Task<void> _init();
    QCoro::Task<void> _initStatus();

    // Subscription refresh; never fails outwards.
    QCoro::Task<void> _refreshSubscription(bool force = false);
    QCoro::Task<void> _forceFreshSubscriptionOnStartup();
    QCoro::Task<void> refreshSubscriptionManually();
    QCoro::Task<void> refreshSubscriptionNow();
    // Keeps a subscription the sign-in form downloaded as the one profile and applies it.
    QCoro::Task<void> keepSubscription(SubscriptionResponse response);

    // Account state.
    void _initAccountStatusCallbacks();
    void _checkInitialAccountStatus();
    void _handleInvalidAccountStatus();

    // Update check.
    QCoro::Task<void> autoCheckUpdate();
    QCoro::Task<void> _showVersionUpdateDialog(Json versionReply);

private:
    // Steps of the start sequence.
    QCoro::Task<void> _handleFailedPreference();
    QCoro::Task<void> _handlerDisclaimer();
    QCoro::Task<void> _showCrashlyticsTip();
    QCoro::Task<void> connectCoreAndAccount();
    QCoro::Task<void> initCoreOnStart();

    AppController& m_app;

    // ---- Account side: the services that the refresh, the account-state handlers and the update check
    // talk to ----
public:
    // A manual refresh started less than this after the previous one does nothing.
    static constexpr std::chrono::seconds kManualRefreshInterval{30};

    // Each service left out is the process-wide one; tests hand in their own.
    struct AccountServices {
        VelynAuthService* auth = nullptr;
        AccountStatusNotifier* status = nullptr;
        ApiClient* api = nullptr;
        PollingService* polling = nullptr;
        SessionCheckService* sessionCheck = nullptr;
        Request* request = nullptr;
        // The language code of the view's current locale; none: the catalogue's current language.
        std::function<QString()> languageCode;
    };
    void useAccountServices(AccountServices services);

private:
    VelynAuthService& authService() const;
    AccountStatusNotifier& accountStatus() const;
    QString viewLanguageCode() const;
    void setExpiredAndHandle();
    void setBannedAndHandle();

    AccountServices m_accountServices;
    StartOptions m_startOptions;
    std::unique_ptr<QTimer> m_updateCheckTimer;
};

} // namespace velyn
