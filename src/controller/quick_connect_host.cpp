/*
 * Lets quick connect work on an application controller by forwarding its reads, selection changes
 * and node switches to the controller's state and proxy operations. Latency tests are the
 * exception: each run is a coroutine with a test host of its own. The controller is held by
 * reference, so it must outlive the host.
 */
#include "quick_connect_host.h"

#include "app_controller.h"
#include "latency_test_host.h"
#include "proxies_controller_ext.h"
#include "state_controller_ext.h"

namespace velyn {

namespace {

class ControllerQuickConnectHost final : public QuickConnectHost {
public:
    ControllerQuickConnectHost(AppController& app, LatencyTestOptions latency)
        : m_app(app)
        , m_latency(latency) {}

    QList<Group> groups() const override { return m_app.state().groups(); }
    DelayMap delayMap() const override { return m_app.proxies().delayMap(); }
    QString testUrl() const override { return m_app.state().getRealTestUrl(); }
    // The static coroutine gets the controller and a copy of the options, so the run uses no
    // member of this object once it has been called.
    QCoro::Task<void> delayTest(QList<Proxy> nodes) override {
        return runLatencyTest(m_app, std::move(nodes), m_latency);
    }
    void updateCurrentSelectedMap(const QString& groupName, const QString& proxyName) override {
        m_app.proxies().updateCurrentSelectedMap(groupName, proxyName);
    }
    QCoro::Task<void> changeProxy(QString groupName, QString proxyName) override {
        return m_app.proxies().changeProxy(std::move(groupName), std::move(proxyName));
    }
    void updateGroupsDebounce() override { m_app.proxies().updateGroupsDebounce(); }

private:
    // The run keeps its own host, so results that arrive after quick connect stopped waiting still land.
    static QCoro::Task<void> runLatencyTest(AppController& app, QList<Proxy> nodes,
                                            LatencyTestOptions options) {
        const std::unique_ptr<LatencyTestHost> host = controllerLatencyTestHost(app);
        // The test takes its host by reference. Waiting here keeps the host in this frame until
        // the run ends; handing the task straight back would destroy the host first.
        QCoro::Task<void> run = velyn::delayTest(std::move(nodes), *host, options);
        co_await std::move(run);
    }

    AppController& m_app;
    LatencyTestOptions m_latency;
};

} // namespace

std::unique_ptr<QuickConnectHost> controllerQuickConnectHost(AppController& app,
                                                             const LatencyTestOptions& latency) {
    return std::make_unique<ControllerQuickConnectHost>(app, latency);
}

std::unique_ptr<QuickConnectHost> controllerQuickConnectHost(AppController& app) {
    return controllerQuickConnectHost(app, LatencyTestOptions{});
}

QuickConnect& quickConnect() {
    // The first call fixes which controller is used, and later calls do not ask for it again.
    static QuickConnect instance(controllerQuickConnectHost(appController()));
    return instance;
}

} // namespace velyn
