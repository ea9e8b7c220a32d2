/*
 * Lets the latency test run against the application controller: groups, the selected nodes and the
 * test address are read from its state, and measurements go to its core and its proxy list. Each
 * host call first passes through one accessor that checks the controller is still there, so a long
 * run ends with an exception instead of using a dead controller.
 */
#include "latency_test_host.h"

#include "app_controller.h"
#include "core/core_controller.h"
#include "proxies_controller_ext.h"
#include "state_controller_ext.h"

namespace velyn {

namespace {

class ControllerLatencyTestHost final : public LatencyTestHost {
public:
    explicit ControllerLatencyTestHost(AppController& app)
        : m_app(app)
        , m_controller(app.lifetime().watch()) {}

    QList<Group> groups() const override { return controller().state().groups(); }
    OrderedMap<QString, QString> selectedMap() const override {
        // Without a current profile there are no stored choices, so the map is empty.
        const std::optional<Profile> profile = controller().state().currentProfile();
        return profile ? profile->selectedMap : OrderedMap<QString, QString>{};
    }
    QString testUrl() const override { return controller().state().getRealTestUrl(); }
    QCoro::Task<Delay> getDelay(QString url, QString proxyName, std::chrono::milliseconds answerWait) override {
        // Not a coroutine itself: the lifetime check happens when the call is made and does not
        // cover the wait for the answer.
        return controller().proxies().core().getDelay(std::move(url), std::move(proxyName), answerWait);
    }
    void setDelays(const QList<Delay>& delays) override { controller().proxies().setDelays(delays); }
    void addSortNum() override { controller().proxies().addSortNum(); }
    void expectTests(qsizetype count) override { controller().proxies().core().expectDelayTests(count); }

private:
    AppController& controller() const {
        m_controller.check();
        return m_app;
    }

    AppController& m_app;
    LifetimeWatch m_controller;
};

} // namespace

std::unique_ptr<LatencyTestHost> controllerLatencyTestHost(AppController& app) {
    return std::make_unique<ControllerLatencyTestHost>(app);
}

QCoro::Task<void> delayTest(QList<Proxy> nodes) {
    // The host lives in this frame for the whole run.
    const std::unique_ptr<LatencyTestHost> host = controllerLatencyTestHost(appController());
    // The second argument selects the overload that takes a host.
    QCoro::Task<void> run = delayTest(std::move(nodes), *host);
    co_await std::move(run);
}

} // namespace velyn
