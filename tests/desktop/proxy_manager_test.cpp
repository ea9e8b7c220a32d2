/*
 * Feeds a run of proxy states to a ProxyManager and compares the whole list of platform calls that
 * came out of it. The fake platform turns each switch into one line of text, so a missing,
 * repeated or misplaced switch shows as a difference between two lists. The list is not cleared in
 * between, so the second check includes the calls of the first.
 */
#include "desktop/proxy_manager.h"

#include "qt_print.h"
#include "support/async.h"

#include <gtest/gtest.h>

using velyn::ProxyState;
using velyn::test::spinUntil;
using namespace std::chrono_literals;

namespace {

class FakeProxy final : public velyn::proxy::ProxyPlatform {
public:
    QCoro::Task<bool> startProxy(int port, QStringList bypass) override {
        // The bypass entries are joined by commas, so port 7891 with localhost and *.lan is
        // recorded as "on 7891 localhost,*.lan".
        calls << QStringLiteral("on %1 %2").arg(port).arg(bypass.join(QLatin1Char(',')));
        co_return true;
    }
    QCoro::Task<bool> stopProxy() override {
        calls << QStringLiteral("off");
        co_return true;
    }
    QStringList calls;
};

ProxyState state(bool isStart, bool systemProxy, qint64 port = 7890,
                 QList<QString> bypass = {QStringLiteral("localhost")}) {
    ProxyState s;
    s.isStart = isStart;
    s.systemProxy = systemProxy;
    s.port = port;
    s.bassDomain = bypass;
    return s;
}

} // namespace

TEST(ProxyManager, FirstStateSwitchesOffOnceThenFollowsChanges) {
    FakeProxy proxy;
    velyn::ProxyManager manager(proxy);

    manager.onProxyState(state(false, true)); // start of the client, proxy stopped
    manager.onProxyState(state(false, true));
    EXPECT_EQ(proxy.calls, QStringList{"off"});

    // This state differs from the last one, so a second "off" is expected, while the exact repeat
    // above added nothing.
    manager.onProxyState(state(true, false));      // running with the setting off: stays off
    manager.onProxyState(state(true, true));       // setting turned on while running
    manager.onProxyState(state(true, true, 7891)); // a new port sets everything again
    manager.onProxyState(state(true, true, 7891, {QStringLiteral("localhost"), QStringLiteral("*.lan")}));
    manager.onProxyState(state(false, true, 7891)); // stopped
    EXPECT_EQ(proxy.calls, (QStringList{"off", "off", "on 7890 localhost", "on 7891 localhost",
                                        "on 7891 localhost,*.lan", "off"}));
}
