#pragma once

#include "common/json.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace velyn {

class AppController;
class AccountStatusNotifier;
class ApiClient;
class PollingService;
class Request;
class SessionCheckService;
class VelynAuthService;

// The start sequence, the subscription refresh, the account-state callbacks and the update check.
class InitControllerExt {
public:
    explicit InitControllerExt(AppController& app) : m_app(app) {}

    // Start sequence (runs once, from `AppController::attach`).
    QCoro::Task<void> _init();
    QCoro::Task<void> _initStatus();

    // Subscription refresh; never fails outwards.
    QCoro::Task<void> _refreshSubscription(bool force = false);
    QCoro::Task<void> _forceFreshSubscriptionOnStartup();
    QCoro::Task<void> refreshSubscriptionManually();
    QCoro::Task<void> refreshSubscriptionNow();

    // Account state.
    void _initAccountStatusCallbacks();
    void _checkInitialAccountStatus();
    void _handleInvalidAccountStatus();

    // Update check.
    QCoro::Task<void> autoCheckUpdate();
    QCoro::Task<void> _showVersionUpdateDialog(Json versionReply);

private:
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
};

} // namespace velyn
