/*
 * Connects the dashboard cards to the application controller and the screens' services, both held
 * by reference, so they must outlive this object. State is handed out as live notifiers, while
 * actions are forwarded. Some actions wait for the work behind them, and others only make a call
 * and finish at once.
 */
#include "dashboard/cards/card_services.h"

#include "account/auth_service.h"
#include "app_controller.h"
#include "profiles_controller_ext.h"
#include "screen_services.h"
#include "setup_controller_ext.h"
#include "state/account_providers.h"
#include "state/global_state.h"
#include "system_controller_ext.h"

namespace velyn {

AppDashboardCardServices::AppDashboardCardServices(AppController& app, ScreenServices& screens)
    : m_app(app)
    , m_screens(screens) {}

ProviderContainer& AppDashboardCardServices::ref() {
    return m_screens.ref();
}

Notifier<std::optional<ClientInfo>>& AppDashboardCardServices::clientInfo() {
    // This notifier comes from a free function and not from the screens' services, unlike the
    // sign-in state below.
    return clientInfoNotifier();
}

Notifier<AuthStatus>& AppDashboardCardServices::authState() {
    return m_screens.authState();
}

std::optional<AuthUser> AppDashboardCardServices::currentUser() {
    return m_screens.auth().user();
}

QCoro::Task<void> AppDashboardCardServices::addCheckIp() {
    m_app.setup().addCheckIp();
    // The interface asks for a task but the call is a plain one, so the task is already complete
    // when it is returned. changeMode, updateTun and retryTun work the same way.
    co_return;
}

QCoro::Task<void> AppDashboardCardServices::openBuyPage() {
    co_await m_screens.openBuyPage();
}

QCoro::Task<void> AppDashboardCardServices::changeMode(Mode mode) {
    m_app.setup().changeMode(mode);
    co_return;
}

QCoro::Task<void> AppDashboardCardServices::updateTun() {
    m_app.system().updateTun();
    co_return;
}

QCoro::Task<void> AppDashboardCardServices::retryTun() {
    m_app.setup().updateConfigDebounce();
    co_return;
}

QCoro::Task<void> AppDashboardCardServices::updateProfile(Profile profile) {
    // Awaited, so the card's task ends only when the update does, and an exception from it reaches
    // the card.
    co_await m_app.profiles().updateProfile(std::move(profile), true);
}

void AppDashboardCardServices::showNotifier(const QString& text) {
    globalState().showNotifier(text);
}

} // namespace velyn
