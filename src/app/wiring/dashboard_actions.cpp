/*
 * Gives the dashboard its actions by forwarding each to the controller, the screens' services,
 * quick connect or the global state. The methods that return tasks are not coroutines themselves:
 * they hand back the callee's task, so its result and its exceptions reach the caller directly.
 * The three objects are held by reference and must outlive this one.
 */
#include "dashboard/dashboard_actions.h"

#include "account/auth_service.h"
#include "app_controller.h"
#include "common_controller_ext.h"
#include "init_controller_ext.h"
#include "screen_services.h"
#include "services/quick_connect.h"
#include "setup_controller_ext.h"

namespace velyn {

AppDashboardActions::AppDashboardActions(AppController& app, ScreenServices& screens, QuickConnect& quick)
    : m_app(app)
    , m_screens(screens)
    , m_quick(quick) {}

ProviderContainer& AppDashboardActions::ref() {
    return m_app.ref();
}

Notifier<bool>& AppDashboardActions::quickConnectAuto() {
    // Returned by reference, as are the two flags below, so the dashboard watches quick connect's
    // own state and not a copy.
    return m_quick.autoFlag();
}

Notifier<bool>& AppDashboardActions::quickConnectPicking() {
    return m_quick.picking();
}

Notifier<bool>& AppDashboardActions::quickConnectFailingOver() {
    return m_quick.failingOver();
}

QCoro::Task<std::optional<QString>> AppDashboardActions::pickAndApply() {
    return m_quick.pickAndApply();
}

QCoro::Task<void> AppDashboardActions::updateStatus(bool isStart) {
    return m_app.setup().updateStatus(isStart);
}

void AppDashboardActions::addCheckIp() {
    m_app.setup().addCheckIp();
}

QCoro::Task<std::optional<SubscriptionResponse>> AppDashboardActions::fetchSubscription() {
    // The result may be empty, while keepSubscription below takes a response by value, so the
    // caller has to check and unwrap it in between.
    return m_screens.auth().fetchSubscription();
}

QCoro::Task<void> AppDashboardActions::keepSubscription(SubscriptionResponse response) {
    return m_app.init().keepSubscription(std::move(response));
}

QCoro::Task<bool> AppDashboardActions::loadingRun(std::function<QCoro::Task<void>()> action, LoadingTag tag) {
    // The action is moved into the callee, because no frame of this function remains to hold it
    // once the task has been returned.
    return m_app.common().loadingRun(std::move(action), tag);
}

void AppDashboardActions::showNotifier(const QString& text) {
    globalState().showNotifier(text);
}

QCoro::Task<std::optional<bool>> AppDashboardActions::showMessage(QString message, MessageOptions options) {
    return globalState().showMessage(std::move(message), std::move(options));
}

QString AppDashboardActions::version() const {
    return globalState().packageInfo().version;
}

} // namespace velyn
