/*
 * Turns state changes into detached calls on the system proxy. A state equal to the last one is
 * dropped; a started state with the setting on starts the proxy, and the rest stop it.
 */
#include "desktop/proxy_manager.h"

#include "common/detached.h"

namespace velyn {

ProxyManager::ProxyManager(proxy::ProxyPlatform& proxy)
    : m_proxy(proxy) {}

void ProxyManager::onProxyState(const ProxyState& state) {
    if (m_previous && *m_previous == state)
        return;
    m_previous = state;
    if (state.isStart && state.systemProxy) {
        // The walks' results only repeat what their logs say.
        runDetached(m_proxy.startProxy(static_cast<int>(state.port), state.bassDomain),
                    QStringLiteral("system proxy on"));
    } else {
        runDetached(m_proxy.stopProxy(), QStringLiteral("system proxy off"));
    }
}

} // namespace velyn
