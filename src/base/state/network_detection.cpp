/*
 * Looks up the public address and, when a lookup finds none while the proxy runs, tries another
 * node and looks again. `startCheck` debounces requests and launches `_checkIp` as a detached
 * coroutine, which publishes its progress with `setState`. The node switch sits in one
 * process-wide slot that `setNodeFailover` fills and the default ports read at call time, so it
 * may be installed after the notifier is built. After a `co_await` the object may be gone or the
 * proxy stopped, so both are checked again.
 */
#include "state/network_detection.h"

#include "account/request.h"
#include "common/clock.h"
#include "common/detached.h"
#include "common/print.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/global_state.h"

namespace velyn {

namespace {

const QString kNodeUnavailable = QStringLiteral("当前节点不可用，请切换其他节点");
const QString kSwitchingNode = QStringLiteral("当前节点不通，正在自动换节点…");
// Ends in a space because the node's name is appended to it.
const QString kSwitchedTo = QStringLiteral("已自动切换到 ");

struct NodeFailover {
    std::function<bool()> canFailover;
    std::function<QCoro::Task<std::optional<QString>>()> failover;
};

// A function-local static is built on first use, so the slot does not depend on the initialisation
// order of other globals.
NodeFailover& installedFailover() {
    static NodeFailover failover;
    return failover;
}

} // namespace

NetworkDetectionPorts defaultNetworkDetectionPorts() {
    NetworkDetectionPorts ports;
    ports.checkIp = [](CancelToken token) { return Request::instance().checkIp(std::move(token)); };
    // Both functions must be present before `canFailover` is asked, since calling an empty
    // `std::function` throws.
    ports.canFailover = [] {
        const NodeFailover& installed = installedFailover();
        return installed.canFailover && installed.failover && installed.canFailover();
    };
    ports.failover = []() -> QCoro::Task<std::optional<QString>> {
        // The coroutine keeps its own copy, so a `setNodeFailover` during the wait cannot destroy
        // the function that is running.
        const auto failover = installedFailover().failover;
        if (!failover)
            co_return std::nullopt;
        std::optional<QString> node = co_await failover();
        co_return node;
    };
    ports.showNotifier = [](const QString& text) { globalState().showNotifier(text); };
    return ports;
}

// Replaces both functions together; passing empty ones turns the automatic switch off.
void setNodeFailover(std::function<bool()> canFailover,
                     std::function<QCoro::Task<std::optional<QString>>()> failover) {
    installedFailover() = NodeFailover{std::move(canFailover), std::move(failover)};
}

NetworkDetection::NetworkDetection(ProviderContainer& container, NetworkDetectionPorts ports)
    : Notifier(NetworkDetectionState{})
    , m_container(container)
    , m_ports(std::move(ports)) {
    const NetworkDetectionPorts own = defaultNetworkDetectionPorts();
    if (!m_ports.checkIp)
        m_ports.checkIp = own.checkIp;
    if (!m_ports.canFailover)
        m_ports.canFailover = own.canFailover;
    if (!m_ports.failover)
        m_ports.failover = own.failover;
    if (!m_ports.showNotifier)
        m_ports.showNotifier = own.showNotifier;
    // The default ports leave the debouncer null, because the fallback is a member of this object.
    if (!m_ports.debouncer)
        m_ports.debouncer = &m_ownDebouncer;
}

NetworkDetection::~NetworkDetection() {
    // A lookup still in flight has nobody left to report to; the check must not come back in here.
    m_lifetime.end();
    if (m_cancelToken)
        m_cancelToken->cancel();
}

bool NetworkDetection::proxyRuns() const {
    return m_container.read(isStartProvider);
}

void NetworkDetection::startCheck() {
    m_ports.debouncer->call(
        FunctionTag::checkIp,
        [this, alive = m_lifetime.watch()] {
            // The debouncer may belong to someone else and fire after this object is destroyed, so
            // the watch is tested before `this` is used.
            if (alive.alive())
                runDetached(_checkIp(), QStringLiteral("checkIp"));
        },
        m_ports.debounce);
}

QCoro::Task<void> NetworkDetection::_checkIp() {
    const LifetimeWatch alive = m_lifetime.watch();
    if (!m_container.read(initProvider))
        co_return;
    // Before the first check `m_previousIsStart` is empty, which does not equal false, so that
    // check goes through. After a stop it still holds true, so the address is looked up once more
    // without the proxy.
    const bool isStart = proxyRuns();
    // While the proxy stays stopped the address is looked up only once.
    if (!isStart && m_previousIsStart == false && state().ipInfo)
        co_return;

    const qint64 checkTime = Clock::instance().nowMillis();
    // Recorded before the older token is cancelled, so the older check finds the newer time when
    // it resumes.
    m_lastCheckTime = checkTime;
    if (m_cancelToken)
        m_cancelToken->cancel();
    const CancelToken token;
    m_cancelToken = token;
    commonPrint().log(QStringLiteral("checkIp start"));
    setState(NetworkDetectionState{true, std::nullopt});
    m_previousIsStart = isStart;

    const Result<IpInfo> result = co_await m_ports.checkIp(token);
    // The watch lives in the coroutine frame and stays readable when the members are gone.
    if (!alive.alive())
        co_return;
    commonPrint().log(QStringLiteral("checkIp res: ") + toText(result));

    const bool overtaken = m_lastCheckTime > checkTime;
    if (!result.isSuccess() && !overtaken) {
        setState(NetworkDetectionState{true, std::nullopt});
        co_return;
    }
    if (result.data) {
        setState(NetworkDetectionState{false, result.data});
        co_return;
    }
    // An older check without an address leaves the state to the newer one and starts no switch.
    if (overtaken)
        co_return;
    setState(NetworkDetectionState{false, std::nullopt});

    // No address while the proxy runs: the selected node does not get through.
    if (!proxyRuns())
        co_return;
    if (!m_ports.canFailover()) {
        m_ports.showNotifier(kNodeUnavailable);
        co_return;
    }
    // Shows the check as running again while the switch is under way.
    setState(NetworkDetectionState{true, std::nullopt});
    m_ports.showNotifier(kSwitchingNode);
    std::optional<QString> node;
    try {
        node = co_await m_ports.failover();
    } catch (...) {
        // After an exception `node` stays empty, so a failed switch ends like one that found no
        // node.
        reportUnhandledError(QStringLiteral("automatic node switch"), std::current_exception());
    }
    if (!alive.alive())
        co_return;
    if (node && proxyRuns()) {
        m_ports.showNotifier(kSwitchedTo + *node);
        // The state stays at running until the new check reports; if that finds no address either,
        // it may switch again.
        startCheck();
        co_return;
    }
    setState(NetworkDetectionState{false, std::nullopt});
    m_ports.showNotifier(kNodeUnavailable);
}

const NotifierProvider<NetworkDetection> networkDetectionProvider{
    QStringLiteral("networkDetectionProvider"), Lifetime::kept, [](ProviderContainer& container) {
        return std::make_unique<NetworkDetection>(container, defaultNetworkDetectionPorts());
    }};

} // namespace velyn
