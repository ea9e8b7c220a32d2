#include "services/latency_test.h"

#include "common/future_ext.h"
#include "controller.h"
#include "controller_proxies.h"
#include "controller_state.h"
#include "core/core_controller.h"
#include "models/view_state.h"
#include "common/delay_batch.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSet>

#include <exception>
#include <vector>

namespace velyn {

namespace {

// One node: resolved through the groups to the node that really answers, with its group's test address.
QCoro::Task<void> testOne(QString name, QList<Group> groups, OrderedMap<QString, QString> selectedMap,
                          LatencyTestHost& host, std::shared_ptr<DelayBatch> records,
                          std::chrono::milliseconds answerWait) {
    const SelectedProxyState resolved = computeRealSelectedProxyState(name, groups, selectedMap);
    const QString url =
        resolved.testUrl && !resolved.testUrl->trimmed().isEmpty() ? *resolved.testUrl : host.testUrl();
    if (resolved.proxyName.isEmpty())
        co_return;
    const QString node = resolved.proxyName;
    const LifetimeWatch alive = host.watch();
    records->add(Delay{node, url, 0});
    TimeoutOptions<Delay> wait;
    wait.timeout = answerWait;
    wait.onTimeout = [node, url] { return Delay{node, url, 0}; };
    QCoro::Task<Delay> waiting = withTimeout(host.getDelay(url, node), std::move(wait));
    const Delay result = co_await std::move(waiting);
    alive.check();
    records->add(result);
}

// The run's records, stored through the host while it lives. Shared with every test of the run: a test
// still waiting when the run itself has ended (failed) still lands its result.
std::shared_ptr<DelayBatch> recordsFor(LatencyTestHost& host) {
    return std::make_shared<DelayBatch>([&host, alive = host.watch()](const QList<Delay>& delays) {
        if (!alive.alive())
            return;
        try {
            host.setDelays(delays);
        } catch (const OwnerGone&) {
            // The host's program has gone: nobody is left to show the results.
        }
    });
}

} // namespace

QCoro::Task<void> delayTest(QList<Proxy> nodes, LatencyTestHost& host, LatencyTestOptions options) {
    if (nodes.isEmpty())
        co_return;
    QList<QString> names;
    QSet<QString> seen;
    for (const Proxy& node : std::as_const(nodes)) {
        if (!seen.contains(node.name)) {
            seen.insert(node.name);
            names.append(node.name);
        }
    }
    const LifetimeWatch alive = host.watch();
    const QList<Group> groups = host.groups();
    const OrderedMap<QString, QString> selectedMap = host.selectedMap();
    const std::shared_ptr<DelayBatch> records = recordsFor(host);

    // Every test is in flight before any is awaited; the batches below only order the waiting, so one
    // node that never answers costs its own wait and holds up nothing else.
    std::vector<QCoro::Task<void>> running;
    running.reserve(static_cast<std::size_t>(names.size()));
    QElapsedTimer slice;
    slice.start();
    for (const QString& name : std::as_const(names)) {
        if (slice.elapsed() >= options.startSlice.count()) {
            QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await std::move(turn);
            alive.check();
            slice.restart();
        }
        running.push_back(testOne(name, groups, selectedMap, host, records, options.answerWait));
    }

    const std::size_t batchSize = static_cast<std::size_t>(std::max<qsizetype>(1, options.batchSize));
    for (std::size_t start = 0; start < running.size(); start += batchSize) {
        const std::size_t end = std::min(running.size(), start + batchSize);
        std::exception_ptr failure;
        for (std::size_t i = start; i < end; ++i) {
            try {
                co_await std::move(running[i]);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure) {
            // What the batch did find out is stored before the run reports its failure.
            if (alive.alive())
                records->flush();
            std::rethrow_exception(failure);
        }
    }
    alive.check();
    records->flush();
    host.addSortNum();
}

namespace {

class ControllerLatencyTestHost final : public LatencyTestHost {
public:
    explicit ControllerLatencyTestHost(AppController& app)
        : m_app(app)
        , m_controller(app.lifetime().watch()) {}

    QList<Group> groups() const override { return controller().state().groups(); }
    OrderedMap<QString, QString> selectedMap() const override {
        const std::optional<Profile> profile = controller().state().currentProfile();
        return profile ? profile->selectedMap : OrderedMap<QString, QString>{};
    }
    QString testUrl() const override { return controller().state().getRealTestUrl(); }
    QCoro::Task<Delay> getDelay(QString url, QString proxyName) override {
        return controller().proxies().core().getDelay(std::move(url), std::move(proxyName));
    }
    void setDelays(const QList<Delay>& delays) override { controller().proxies().setDelays(delays); }
    void addSortNum() override { controller().proxies().addSortNum(); }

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
    QCoro::Task<void> run = delayTest(std::move(nodes), *host);
    co_await std::move(run);
}

} // namespace velyn
