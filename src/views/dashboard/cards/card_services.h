#pragma once

#include "account/account_models.h"
#include "common/notifier.h"
#include "enum/enums.h"
#include "models/profile.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace velyn {

class AppController;
class ProviderContainer;
class ScreenServices;

// What the dashboard's notice, information, statistics, mode, TUN and update-time cards reach of the
// program. Each card is handed one when it is built: the dashboard makes the program's
// (`AppDashboardCardServices`), tests make a recording one. The cards read state through it and act only
// through its operations.
class DashboardCardServices {
public:
    virtual ~DashboardCardServices() = default;

    // The state container: the proxy's run, the network detection, the traffic, the settings and the
    // profiles.
    virtual ProviderContainer& ref() = 0;
    // The client information the backend sent last (`clientInfoNotifier`), none while signed out.
    virtual Notifier<std::optional<ClientInfo>>& clientInfo() = 0;
    // The sign-in state; on each change the account card reads `currentUser` again.
    virtual Notifier<AuthStatus>& authState() = 0;
    // The signed-in user, none while signed out.
    virtual std::optional<AuthUser> currentUser() = 0;

    // `SetupControllerExt::addCheckIp`: asks for a new public-address check.
    virtual QCoro::Task<void> addCheckIp() = 0;
    // `openBuyPage`: the purchase page while signed in, else the site's purchase address in the browser
    // (an address that is not http(s) fails with InvalidAddressError and is not opened).
    virtual QCoro::Task<void> openBuyPage() = 0;
    // `SetupControllerExt::changeMode`.
    virtual QCoro::Task<void> changeMode(Mode mode) = 0;
    // `SystemControllerExt::updateTun`: flips the TUN flag of the core configuration.
    virtual QCoro::Task<void> updateTun() = 0;
    // `SetupControllerExt::updateConfigDebounce`: applies the settings again, which asks for the core's
    // administrator rights once more while TUN is wanted but not in force.
    virtual QCoro::Task<void> retryTun() = 0;
    // `ProfilesControllerExt::updateProfile(profile, showLoading: true)`; failures pass to the caller.
    virtual QCoro::Task<void> updateProfile(Profile profile) = 0;
    // A short in-app message (also logged).
    virtual void showNotifier(const QString& text) = 0;
};

// The program's card services: the application controller's operations, with the state, the account and
// the purchase page of the screens' services (so the purchase page the root view sets there is the one
// the subscription card opens).
class AppDashboardCardServices final : public DashboardCardServices {
public:
    AppDashboardCardServices(AppController& app, ScreenServices& screens);

    ProviderContainer& ref() override;
    Notifier<std::optional<ClientInfo>>& clientInfo() override;
    Notifier<AuthStatus>& authState() override;
    std::optional<AuthUser> currentUser() override;
    QCoro::Task<void> addCheckIp() override;
    QCoro::Task<void> openBuyPage() override;
    QCoro::Task<void> changeMode(Mode mode) override;
    QCoro::Task<void> updateTun() override;
    QCoro::Task<void> retryTun() override;
    QCoro::Task<void> updateProfile(Profile profile) override;
    void showNotifier(const QString& text) override;

private:
    AppController& m_app;
    ScreenServices& m_screens;
};

} // namespace velyn
