/*
 * Serves the node selector from the application controller and quick connect, and offers one
 * instance for the whole process. Its tasks wait for the work they start, so the selector can tell
 * when a pick, a refresh or a delay test has ended. Both objects are held by reference.
 */
#include "proxies/node_selector_services.h"

#include "app_controller.h"
#include "init_controller_ext.h"
#include "latency_test_host.h"
#include "quick_connect_host.h"

namespace velyn {

AppNodeSelectorServices::AppNodeSelectorServices(AppController& app, QuickConnect& quickConnect)
    : m_app(app)
    , m_quickConnect(quickConnect) {}

ProviderContainer& AppNodeSelectorServices::ref() {
    return m_app.ref();
}

Notifier<bool>& AppNodeSelectorServices::quickConnectAuto() {
    return m_quickConnect.autoFlag();
}

void AppNodeSelectorServices::setQuickConnectAuto(bool value) {
    m_quickConnect.setAuto(value);
}

QCoro::Task<void> AppNodeSelectorServices::applyLeaf(QString name, QList<Group> groups) {
    QCoro::Task<void> applying = m_quickConnect.applyLeaf(std::move(name), std::move(groups));
    co_await std::move(applying);
}

QCoro::Task<void> AppNodeSelectorServices::pickAndApply() {
    QCoro::Task<std::optional<QString>> picking = m_quickConnect.pickAndApply();
    // The picked name is dropped, because the selector's interface asks only for completion.
    co_await std::move(picking);
}

QCoro::Task<void> AppNodeSelectorServices::refreshSubscriptionManually() {
    co_await m_app.init().refreshSubscriptionManually();
}

QCoro::Task<void> AppNodeSelectorServices::delayTest(QList<Proxy> nodes) {
    // The controller's routine, with a host over this controller that ends with it.
    const std::unique_ptr<LatencyTestHost> host = controllerLatencyTestHost(m_app);
    // The qualification is needed: a plain delayTest would find this member function and not the
    // free routine.
    QCoro::Task<void> run = velyn::delayTest(std::move(nodes), *host);
    co_await std::move(run);
}

NodeSelectorServices& appNodeSelectorServices() {
    // Built at the first call and kept until the process ends, so a selector may hold the
    // reference for as long as it is open.
    static AppNodeSelectorServices services(appController(), quickConnect());
    return services;
}

} // namespace velyn
