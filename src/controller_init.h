#pragma once

#include "common/json.h"

#include <QCoroTask>

namespace velyn {

class AppController;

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
};

} // namespace velyn
