#include "setup_fixture.h"

#include "common/throttle.h"
#include "core/core_event_manager.h"
#include "core/core_manager.h"
#include "core_ports.h"
#include "desktop/fake_mac.h"
#include "desktop/proxy_manager.h"
#include "desktop/system_proxy.h"
#include "state/account_providers.h"

#include <QTcpSocket>

namespace velyn::test {
namespace {

// The stand-in macOS tools run as processes of their own, a dozen for one switch of the system proxy: an
// instrumented build beside other tests took over 5 s for them. The waits for them only guard a hang.
constexpr std::chrono::seconds kToolsLimit{30};

// Sends a plain HTTP request through the core's mixed port to a loopback server that answers with
// `bytes` bytes, so that the core counts traffic.
class LoopbackTraffic {
public:
    explicit LoopbackTraffic(int bytes) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, bytes] {
            QTcpSocket* peer = m_server.nextPendingConnection();
            // Each answered connection goes once closed: a long run makes thousands.
            QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, bytes] {
                peer->readAll();
                peer->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(bytes) +
                            "\r\nConnection: close\r\n\r\n" + QByteArray(bytes, 'x'));
                peer->disconnectFromHost();
            });
        });
    }

    // The number of bytes that came back through the proxy.
    qint64 fetchThrough(int proxyPort) {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(proxyPort));
        if (!spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }, 3s))
            return 0;
        const QByteArray target = "127.0.0.1:" + QByteArray::number(m_server.serverPort());
        client.write("GET http://" + target + "/ HTTP/1.1\r\nHost: " + target +
                     "\r\nConnection: close\r\n\r\n");
        QByteArray received;
        spinUntil(
            [&] {
                if (client.isOpen())
                    received += client.readAll();
                return client.state() == QAbstractSocket::UnconnectedState;
            },
            10s);
        if (client.isOpen())
            received += client.readAll();
        return received.size();
    }

private:
    QTcpServer m_server;
};

class SetupConnectTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        m_mac =
            std::make_unique<FakeMac>(Json{{"services",
                                            {{{"name", "Wi-Fi"}, {"device", "en0"}, {"enabled", true}},
                                             {{"name", "USB LAN"}, {"device", "en7"}, {"enabled", true}}}}});
        m_systemProxy = std::make_unique<proxy::Proxy>(m_mac->tools());
        m_proxyManager = std::make_unique<ProxyManager>(*m_systemProxy);
        m_proxyWatch = container->watch(
            proxyStateProvider, [this](const ProxyState& state) { m_proxyManager->onProxyState(state); });
        container->notifier(networkSettingProvider).update([](const NetworkProps& props) {
            return with(props, &NetworkProps::systemProxy, true);
        });
    }

    void TearDown() override {
        // The system proxy's walks end before their objects go.
        await(setup().updateStatus(false));
        spinUntil([&] { return systemProxyIs(std::nullopt); }, kToolsLimit);
        EXPECT_TRUE(spinUntil([&] { return !m_systemProxy->isBusy(); }, 10s)) << "a switch was left running";
        m_proxyWatch.cancel();
        ControllerFixture::TearDown();
        m_proxyManager.reset();
        m_systemProxy.reset();
    }

    // Whether every service's web, secure-web and SOCKS proxies point at 127.0.0.1 and the port (or, with
    // no port, are all off).
    bool systemProxyIs(std::optional<int> port) const {
        const Json state = m_mac->state();
        for (const char* service : {"Wi-Fi", "USB LAN"}) {
            for (const char* kind : {"web", "secureweb", "socks"}) {
                const Json entry = state.value("proxies", Json::object())
                                       .value(service, Json::object())
                                       .value(kind, Json::object());
                const bool enabled = entry.value("enabled", false);
                if (!port && enabled)
                    return false;
                if (port &&
                    (!enabled || entry.value("server", "") != "127.0.0.1" || entry.value("port", 0) != *port))
                    return false;
            }
        }
        return true;
    }

    std::unique_ptr<FakeMac> m_mac;
    std::unique_ptr<proxy::Proxy> m_systemProxy;
    std::unique_ptr<ProxyManager> m_proxyManager;
    Subscription m_proxyWatch;
};

TEST_F(SetupConnectTest, ConnectSetsTheSystemProxyAndRunTimeAndTrafficAdvance) {
    addProfile(profileText(mixedPort));
    const qint64 checksAtStart = container->read(checkIpNumProvider);
    await(setup().updateStatus(true));

    EXPECT_TRUE(container->read(isStartProvider));
    // Answered: the setup asks for an address check after the core's reply.
    ASSERT_TRUE(spinUntil([&] { return container->read(checkIpNumProvider) > checksAtStart; }, 1min));
    EXPECT_EQ(count(QStringLiteral("setupConfig")), 1);
    EXPECT_TRUE(spinUntil([&] { return systemProxyIs(mixedPort); }, kToolsLimit)) << m_mac->state().dump();

    const qint64 firstRunTime = container->read(runTimeProvider).value_or(-1);
    EXPECT_GE(firstRunTime, 0);
    // The core serves the port once it has answered the debounced setup, which may come after the system
    // proxy was switched: a fetch before that reaches nothing and is tried again.
    LoopbackTraffic traffic(20000);
    ASSERT_TRUE(spinUntil([&] { return traffic.fetchThrough(mixedPort) >= 20000; }, 1min))
        << "the core serves no proxy";
    EXPECT_TRUE(spinUntil([&] { return container->read(totalTrafficProvider).down >= 20000; }, 1min));
    EXPECT_GT(container->read(runTimeProvider).value_or(-1), firstRunTime);
    EXPECT_GE(container->read(trafficsProvider).size(), 2);
}

TEST_F(SetupConnectTest, DisconnectTakesTheSystemProxyDownResetsTheTotalsAndAsksForAnIpCheck) {
    addProfile(profileText(mixedPort));
    const qint64 checksAtStart = container->read(checkIpNumProvider);
    await(setup().updateStatus(true));
    // The system proxy goes on with the start; the core serves the port once it has answered the debounced
    // setup, after which the setup asks for an address check.
    ASSERT_TRUE(spinUntil([&] { return container->read(checkIpNumProvider) > checksAtStart; }, 1min));
    ASSERT_TRUE(spinUntil([&] { return systemProxyIs(mixedPort); }, kToolsLimit));
    // The fetch itself is checked: a fetch that never reached the core would leave the totals at zero and
    // look like a traffic fault. The limits only bound a failing run; a passing one goes on at once.
    LoopbackTraffic traffic(5000);
    ASSERT_TRUE(spinUntil([&] { return traffic.fetchThrough(mixedPort) > 0; }, 10s)) << "the core serves no proxy";
    ASSERT_TRUE(spinUntil([&] { return container->read(totalTrafficProvider).down > 0; }, 10s));
    const qint64 checksBefore = container->read(checkIpNumProvider);

    await(setup().updateStatus(false));

    EXPECT_FALSE(container->read(runTimeProvider).has_value());
    EXPECT_FALSE(container->read(isStartProvider));
    EXPECT_EQ(container->read(totalTrafficProvider), Traffic{});
    EXPECT_TRUE(container->read(trafficsProvider).isEmpty());
    EXPECT_EQ(container->read(checkIpNumProvider), checksBefore + 1);
    EXPECT_TRUE(spinUntil([&] { return systemProxyIs(std::nullopt); }, kToolsLimit)) << m_mac->state().dump();
    // The update loop has stopped: no pass is pending, and the query of a pass that was under way has been
    // answered, so no sample arrives any more.
    EXPECT_FALSE(globalState().hasPendingUpdate());
    settleWithCore();
    EXPECT_TRUE(container->read(trafficsProvider).isEmpty());
    EXPECT_TRUE(spinUntil([&] { return count(QStringLiteral("resetTraffic")) == 1; }, 3s));
}

TEST_F(SetupConnectTest, StartDuringStartUpCountsFromTheSetupCommand) {
    addProfile(profileText(mixedPort));
    await(setup().updateStatus(true, true));
    EXPECT_FALSE(globalState().needInitStatus);
    EXPECT_EQ(count(QStringLiteral("setupConfig")), 1);
    EXPECT_TRUE(spinUntil([&] { return container->read(isStartProvider); }, 3s));
}

TEST_F(SetupConnectTest, StartRequestsThatMayNotRunDoNothing) {
    addProfile(profileText(mixedPort));
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> restore;
        bool isInit;
    };
    const QList<Case> cases = {
        {"banned account", [] { accountStatusNotifier().setBanned(); },
         [] { accountStatusNotifier().setNormal(); }, false},
        {"banned account at start-up", [] { accountStatusNotifier().setBanned(); },
         [] { accountStatusNotifier().setNormal(); }, true},
        {"start-up not finished", [this] { container->notifier(initProvider).setState(false); },
         [this] { container->notifier(initProvider).setState(true); }, false},
    };
    for (const Case& c : cases) {
        c.arrange();
        await(setup().updateStatus(true, c.isInit));
        settleWithCore();
        EXPECT_FALSE(container->read(isStartProvider)) << c.what;
        EXPECT_EQ(count(QStringLiteral("setupConfig")), 0) << c.what;
        EXPECT_TRUE(globalState().needInitStatus) << c.what;
        c.restore();
    }
}

// A run of many fetches, connected, with traffic through the core's port and its log flowing into the
// state, as the program runs for hours: every byte fetched is counted in the totals and the core's lines
// reach the in-app log. It goes by rounds, not by the clock: how the resident memory behaves over hours is a
// figure for a benchmark.
TEST_F(SetupConnectTest, ManyFetchesWithTheLogFlowingAreAllCounted) {
    CoreScenario::instance().set("logsPerSecond", 50);
    // The in-app log list and the core manager, as the root view wires them.
    Debouncer debouncer;
    ControllerCorePorts ports(*app, *container);
    CoreManager manager(coreController(), coreEventManager(), debouncer, ports.ports());
    manager.watchState();
    container->notifier(appSettingProvider).update([](AppSettingProps props) {
        props.openLogs = true;
        return props;
    });

    addProfile(profileText(mixedPort));
    await(setup().updateStatus(true));
    ASSERT_TRUE(spinUntil([&] { return systemProxyIs(mixedPort); }, kToolsLimit));
    constexpr int kBytes = 20000;
    LoopbackTraffic traffic(kBytes);
    // The core serves the port once it has answered the debounced setup: a fetch before that reaches nothing.
    ASSERT_TRUE(spinUntil([&] { return traffic.fetchThrough(mixedPort) >= kBytes; }, 1min))
        << "the core serves no proxy";
    constexpr int kRounds = 40;
    // A setup that follows may open the port again, as a core does on a reload: a fetch that reaches it
    // in between is tried again, and only fetches that arrived whole are counted.
    for (int round = 1; round < kRounds; ++round)
        ASSERT_TRUE(spinUntil([&] { return traffic.fetchThrough(mixedPort) >= kBytes; }, 1min))
            << "round " << round;

    EXPECT_TRUE(spinUntil(
        [&] { return container->read(totalTrafficProvider).down >= qint64(kRounds) * kBytes; }, 1min))
        << container->read(totalTrafficProvider).down;
    EXPECT_TRUE(spinUntil([&] { return !container->read(logsProvider).isEmpty(); }, 1min));
}

} // namespace
} // namespace velyn::test
