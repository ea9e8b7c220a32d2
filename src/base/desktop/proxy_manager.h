#pragma once

#include "desktop/system_proxy.h"
#include "models/view_state.h"

#include <optional>

namespace velyn {

// Keeps the system proxy in step with the running state and the system-proxy setting. The first state
// always counts as a change, so every start of the client first switches the system proxy off (or on).
class ProxyManager {
public:
    explicit ProxyManager(proxy::ProxyPlatform& proxy);

    // Called with the current state at once and then at every change.
    void onProxyState(const ProxyState& state);

private:
    proxy::ProxyPlatform& m_proxy;
    std::optional<ProxyState> m_previous;
};

} // namespace velyn
