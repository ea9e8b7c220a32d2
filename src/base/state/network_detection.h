#pragma once

#include "account/http_client.h"
#include "common/lifetime.h"
#include "common/notifier.h"
#include "common/throttle.h"
#include "models/values.h"
#include "models/view_state.h"
#include "state/state_container.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velyn {

// What the public-address check needs from outside the state container.
struct NetworkDetectionPorts {
    // Asks the public IP-lookup services: an address, no address when every service failed, or an error
    // result when the token was cancelled meanwhile.
    std::function<QCoro::Task<Result<IpInfo>>(CancelToken token)> checkIp;
    // Whether quick connect may switch to another node on its own now.
    std::function<bool()> canFailover;
    // The switch itself: the newly selected node, or none.
    std::function<QCoro::Task<std::optional<QString>>()> failover;
    // Shows a short in-app message.
    std::function<void(const QString& text)> showNotifier;
    // Between a request for a check and the check (300 ms); requests within it restart it.
    std::chrono::milliseconds debounce{300};
    Debouncer* debouncer = nullptr;
};

// The program's own, also for every member left empty: the lookups of `Request`, the message of the
// global state, a debouncer of the detection's own, and the node switch installed with `setNodeFailover` (none until
// then: no automatic switch).
NetworkDetectionPorts defaultNetworkDetectionPorts();

// Installs the automatic node switch of quick connect for the checks made from then on.
void setNodeFailover(std::function<bool()> canFailover,
                     std::function<QCoro::Task<std::optional<QString>>()> failover);

// The public address through which this machine reaches the internet, and whether a check is running.
// While the proxy runs, a lookup that finds no address means the selected node does not work: quick
// connect then switches to another node, or the user is told to.
class NetworkDetection : public Notifier<NetworkDetectionState> {
public:
    NetworkDetection(ProviderContainer& container, NetworkDetectionPorts ports);
    ~NetworkDetection() override;

    // Asks for a check, debounced: the check runs once, the debounce time after the last request.
    void startCheck();

    // The check itself; overlapping checks are allowed, the newest one wins.
    QCoro::Task<void> _checkIp();

private:
    bool proxyRuns() const;

    ProviderContainer& m_container;
    NetworkDetectionPorts m_ports;
    std::optional<bool> m_previousIsStart;
    std::optional<CancelToken> m_cancelToken;
    qint64 m_lastCheckTime = 0;
    Debouncer m_ownDebouncer; // used when the ports bring none
    OwnerLifetime m_lifetime;
};

// Not seeded at start-up; kept once used.
extern const NotifierProvider<NetworkDetection> networkDetectionProvider;

} // namespace velyn
