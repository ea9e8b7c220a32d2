// Starting and stopping the proxy and losing its core, on the real path: the stand-in core (refusing a
// configuration, hung, or killed by its process id), the core manager hearing of it, the controller, and
// the system proxy and DNS in the stand-in Mac's record.

#include "controller/app_harness.h"
#include "controller/profile_texts.h"

#include "common/clock.h"
#include "common/throttle.h"
#include "core/core_manager.h"
#include "core_ports.h"
#include "desktop/proxy_manager.h"
#include "setup_controller_ext.h"
#include "state/derived_providers.h"
#include "storage/app_path.h"

#include <QTcpServer>

#include <cstdio>

#include <csignal>

namespace velyn::test {
namespace {

// The program as the root view wires it around the controller, the start sequence run: the core manager on
// the core's events and the system proxy following the proxy state; one profile, on node-b.
class WiredProgramTest : public ::testing::Test {
protected:
    WiredProgramTest()
        : harness(longConnectWait()) {}

    // Commands wait a long time for a core that is on its way, so that one waiting for a core that has
    // gone would be seen.
    static ControllerHarness::Setup longConnectWait() {
        ControllerHarness::Setup setup;
        setup.connectWait = 30s;
        return setup;
    }

    void SetUp() override {
        harness.scenario.set("record", recordPath().toStdString());
        harness.app.init().setStartOptions(StartOptions{100ms, std::chrono::hours(1), 100ms,
                                                        []() -> QCoro::Task<void> { co_return; },
                                                        [](const QString&) {}});
        await(harness.app.attach(harness.ref()));
        ASSERT_EQ(harness.coreStatus(), CoreStatus::connected);
        harness.app.core().setRestartClock(&clock);

        ports = std::make_unique<ControllerCorePorts>(harness.app, harness.ref());
        manager = std::make_unique<CoreManager>(*harness.core, harness.events, debouncer, ports->ports());
        manager->watchState();
        proxyManager = std::make_unique<ProxyManager>(harness.desktop->proxy());
        proxyWatch = harness.ref().watch(proxyStateProvider,
                                         [this](const ProxyState& state) { proxyManager->onProxyState(state); });

        addProfile();
        // The first proxy state switches the system proxy off.
        ASSERT_TRUE(spinUntil([&] { return !harness.anySystemProxyOn(); }, 5s));
    }

    void TearDown() override {
        await(harness.app.setup().updateStatus(false));
        // The system proxy's walks end before their objects go.
        spinUntil([&] { return !harness.anySystemProxyOn(); }, 5s);
        EXPECT_TRUE(spinUntil([&] { return !harness.desktop->networkChangesUnderWay(); }, 1min));
        proxyWatch.cancel();
        manager.reset();
        ports.reset();
    }

    QString recordPath() const { return harness.dir.filePath(QStringLiteral("commands.log")); }
    qint64 mixedPort() { return harness.ref().read(patchClashConfigProvider).mixedPort; }

    void addProfile() {
        OrderedMap<QString, QString> selections;
        selections.insert(QStringLiteral("Proxy"), QStringLiteral("node-b"));
        harness.addProfile(4244, profileText(mixedPort(), CatchAll::group), std::move(selections));
    }

    bool systemProxyOnCore() {
        const Json web = harness.mac.state()["proxies"]["Wi-Fi"]["web"];
        return web.value("enabled", false) && web.value("port", 0) == mixedPort();
    }

    int proxyOffWalks() const {
        int walks = 0;
        for (const QStringList& call : harness.mac.callsOf(QStringLiteral("networksetup")))
            walks += call.size() > 3 && call[1] == QStringLiteral("-setwebproxystate") &&
                     call[3] == QStringLiteral("off");
        return walks;
    }

    // The selections the core was last given with its configuration.
    Json lastSelections() const {
        Json selections;
        for (const QByteArray& line : completeLines(recordPath())) {
            const Json command = Json::parse(line.toStdString());
            if (command.value("method", "") == "setupConfig")
                selections = Json::parse(command["data"].get<std::string>()).value("selected-map", Json());
        }
        return selections;
    }

    // Kills the running core the way a crash would and waits until the program has heard of it.
    void killTheCore() {
        const qint64 pid = harness.service->coreProcessId();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
        ASSERT_TRUE(spinUntil([&] { return harness.service->coreProcessId() != pid; }, 3s));
    }

    int setupCount() const {
        int setups = 0;
        for (const QByteArray& line : completeLines(recordPath()))
            setups += Json::parse(line.toStdString()).value("method", "") == "setupConfig";
        return setups;
    }

    // A new core runs, connected, has been given the configuration, and the recovery has ended.
    bool backOnANewCore(qint64 killed, int setupsBefore) {
        return harness.service->coreProcessId() != 0 && harness.service->coreProcessId() != killed &&
               harness.coreStatus() == CoreStatus::connected && harness.ref().read(isStartProvider) &&
               setupCount() > setupsBefore && !harness.app.core().isRecovering();
    }

    int proxyOnWalks() const {
        int walks = 0;
        for (const QStringList& call : harness.mac.callsOf(QStringLiteral("networksetup")))
            walks += call.size() > 3 && call[1] == QStringLiteral("-setwebproxystate") &&
                     call[3] == QStringLiteral("on");
        return walks;
    }

    ControllerHarness harness;
    ManualClock clock = ManualClock::atMillis(1700000000000);
    Debouncer debouncer;
    std::unique_ptr<ControllerCorePorts> ports;
    std::unique_ptr<CoreManager> manager;
    std::unique_ptr<ProxyManager> proxyManager;
    Subscription proxyWatch;
};

// A core that refuses the configuration never gets the system proxy pointed at it.
TEST_F(WiredProgramTest, AConfigurationTheCoreRefusesLeavesTheSystemProxyOffAndShowsTheFailure) {
    harness.scenario.fault("setupConfig", {{"kind", "replace"}, {"data", "proxy group Proxy: no such node"}});
    harness.messages.notices.clear();
    const int onWalks = proxyOnWalks();

    await(harness.app.setup().updateStatus(true));

    EXPECT_TRUE(harness.ref().read(startFailedProvider));
    EXPECT_FALSE(harness.ref().read(isStartProvider));
    EXPECT_FALSE(harness.ref().read(runTimeProvider).has_value());
    EXPECT_FALSE(harness.messages.notices.isEmpty()) << "the reason was not told";
    // The proxy state is followed as it changes: a switch it asked for is under way by now.
    ASSERT_TRUE(spinUntil([&] { return !harness.desktop->networkChangesUnderWay(); }, 1min));
    EXPECT_EQ(proxyOnWalks(), onWalks) << "the system proxy was switched on";
    EXPECT_FALSE(harness.anySystemProxyOn()) << harness.mac.state().dump();

    // A configuration it takes: the next start goes through and clears the failure.
    harness.scenario.set("faults", Json::object());
    await(harness.app.setup().updateStatus(true));
    EXPECT_TRUE(harness.ref().read(isStartProvider));
    EXPECT_FALSE(harness.ref().read(startFailedProvider));
    EXPECT_TRUE(spinUntil([&] { return systemProxyOnCore(); }, 5s)) << harness.mac.state().dump();
}

// The proxy runs with the system proxy on and the DNS servers extended, as in TUN mode.
class RunningProxyTest : public WiredProgramTest {
protected:
    void SetUp() override {
        WiredProgramTest::SetUp();
        await(harness.app.setup().updateStatus(true));
        ASSERT_TRUE(harness.ref().read(isStartProvider));
        ASSERT_TRUE(spinUntil([&] { return systemProxyOnCore(); }, 5s)) << harness.mac.state().dump();
        await(harness.desktop->macOS().updateDns(false));
        ASSERT_EQ(harness.dnsServers(), Json::array({"192.168.1.1", "1.1.1.1"}));
    }
};

// A stop never waits for the core: with one that answers nothing at all, the system proxy is off at once,
// and the core is ended afterwards.
TEST_F(RunningProxyTest, AStopWithAHungCorePutsTheSystemProxyBackAtOnceAndEndsTheCore) {
    const qint64 hung = harness.service->coreProcessId();
    ASSERT_EQ(::kill(static_cast<pid_t>(hung), SIGSTOP), 0);
    // The stop waits this long for the hung core before it ends it: the system proxy must be back first.
    // (The stand-in tools that put it back are processes of their own, slow on a loaded machine.)
    SetupControllerExt::Timings timings;
    timings.stopAnswerLimit = 5s;
    harness.app.setup().setTimings(timings);
    runDetached(harness.app.setup().updateStatus(false), QStringLiteral("stop"));

    EXPECT_FALSE(harness.ref().read(isStartProvider)) << "the stop waited for the core";
    ASSERT_TRUE(spinUntil([&] { return !harness.anySystemProxyOn(); }, 30s)) << harness.mac.state().dump();
    EXPECT_EQ(harness.service->livingProcessCount(), 1) << "the system proxy came back only after the core ended";
    EXPECT_TRUE(spinUntil([&] { return harness.service->livingProcessCount() == 0; }, 30s))
        << "the hung core was not ended";
    EXPECT_EQ(harness.coreStatus(), CoreStatus::disconnected);

    // The next start brings up a new core.
    await(harness.app.setup().updateStatus(true));
    EXPECT_TRUE(harness.ref().read(isStartProvider));
    EXPECT_EQ(harness.coreStatus(), CoreStatus::connected);
    EXPECT_TRUE(spinUntil([&] { return systemProxyOnCore(); }, 5s)) << harness.mac.state().dump();
}

TEST_F(RunningProxyTest, AKilledCoreComesBackOnTheSameNodeWithTheSystemProxyKept) {
    ASSERT_EQ(lastSelections(), Json({{"Proxy", "node-b"}}));
    const int offWalks = proxyOffWalks();
    const qint64 killed = harness.service->coreProcessId();
    const int setups = setupCount();
    killTheCore();

    ASSERT_TRUE(spinUntil([&] { return backOnANewCore(killed, setups); }, 30s)) << "the core did not come back";
    EXPECT_EQ(lastSelections(), Json({{"Proxy", "node-b"}}));
    EXPECT_TRUE(systemProxyOnCore()) << harness.mac.state().dump();
    EXPECT_EQ(proxyOffWalks(), offWalks) << "the system proxy was switched off meanwhile";
    EXPECT_FALSE(harness.ref().read(startFailedProvider));
}

TEST_F(RunningProxyTest, ACoreKilledFourTimesInAMinuteStopsTheProxyAndPutsTheNetworkBack) {
    for (int kill = 1; kill <= 3; ++kill) {
        const qint64 killed = harness.service->coreProcessId();
        const int setups = setupCount();
        killTheCore();
        ASSERT_TRUE(spinUntil([&] { return backOnANewCore(killed, setups); }, 5s)) << "restart " << kill;
        clock.advanceMillis(15000);
    }
    killTheCore();

    ASSERT_TRUE(spinUntil([&] { return harness.ref().read(startFailedProvider); }, 5s));
    EXPECT_FALSE(harness.ref().read(isStartProvider));
    EXPECT_TRUE(spinUntil([&] { return !harness.anySystemProxyOn(); }, 5s)) << harness.mac.state().dump();
    EXPECT_TRUE(spinUntil([&] { return harness.dnsServers() == Json::array({"192.168.1.1"}); }, 5s))
        << harness.dnsServers().dump();
    EXPECT_EQ(harness.service->coreProcessId(), 0) << "a fourth restart was made";

    // The program runs on: connecting again brings a core up and the system proxy back.
    await(harness.app.setup().updateStatus(true));
    EXPECT_TRUE(harness.ref().read(isStartProvider));
    EXPECT_FALSE(harness.ref().read(startFailedProvider));
    EXPECT_EQ(harness.coreStatus(), CoreStatus::connected);
    EXPECT_TRUE(spinUntil([&] { return systemProxyOnCore(); }, 5s)) << harness.mac.state().dump();
}

TEST_F(RunningProxyTest, RestartsSpreadOverMoreThanAMinuteNeverRunOut) {
    for (int kill = 1; kill <= 5; ++kill) {
        const qint64 killed = harness.service->coreProcessId();
        const int setups = setupCount();
        killTheCore();
        ASSERT_TRUE(spinUntil([&] { return backOnANewCore(killed, setups); }, 5s)) << "restart " << kill;
        clock.advanceMillis(25000);
    }
    EXPECT_FALSE(harness.ref().read(startFailedProvider));
    EXPECT_TRUE(systemProxyOnCore());
}

TEST_F(RunningProxyTest, ACoreThatCannotComeBackStopsTheProxyAtOnce) {
    // Every new core ends before it connects.
    harness.scenario.set("exitBeforeConnect", 4);
    killTheCore();

    ASSERT_TRUE(spinUntil([&] { return harness.ref().read(startFailedProvider); }, 5s));
    EXPECT_FALSE(harness.ref().read(isStartProvider));
    EXPECT_EQ(harness.coreStatus(), CoreStatus::disconnected);
    EXPECT_TRUE(spinUntil([&] { return !harness.anySystemProxyOn(); }, 5s)) << harness.mac.state().dump();
    EXPECT_TRUE(spinUntil([&] { return harness.dnsServers() == Json::array({"192.168.1.1"}); }, 5s))
        << harness.dnsServers().dump();
    EXPECT_EQ(harness.service->livingProcessCount(), 0);
}

// ---- The mixed port: the system proxy goes where the core listens -----------------------------------------

// The port dialog's change and the connect, with the core's live update of the settings held off (as it is
// through its quiet time): what the system proxy, the written configuration and the core are left with.
class MixedPortTest : public WiredProgramTest {
protected:
    void SetUp() override {
        WiredProgramTest::SetUp();
        holdLiveUpdates();
        previousPort = mixedPort();
        nextPort = freePort();
        ASSERT_NE(nextPort, previousPort);
    }

    // The core manager's debounced update waits far longer than any test; `releaseLiveUpdates` ends the wait.
    void holdLiveUpdates() { harness.app.setup().setTimings({.updateConfigDebounce = std::chrono::hours(1)}); }
    void releaseLiveUpdates() {
        harness.app.setup().setTimings({.updateConfigDebounce = 10ms});
        harness.app.setup().updateConfigDebounce();
    }

    // What the port dialog's submit does.
    void changeMixedPort(qint64 port) {
        harness.ref().notifier(patchClashConfigProvider).update([port](const ClashConfig& config) {
            return with(config, &ClashConfig::mixedPort, port);
        });
    }

    bool systemProxySettled() const { return !harness.desktop->networkChangesUnderWay(); }

    // The web proxy's port in the stand-in Mac's record; 0 while it is off.
    qint64 webProxyPort() const {
        const Json web = harness.mac.state()["proxies"]["Wi-Fi"].value("web", Json::object());
        return web.value("enabled", false) ? web.value("port", qint64{0}) : 0;
    }

    // The networksetup runs that named the port.
    int callsNaming(qint64 port) const {
        int calls = 0;
        for (const QStringList& call : harness.mac.callsOf(QStringLiteral("networksetup")))
            calls += call.contains(QString::number(port));
        return calls;
    }

    // The mixed port of the configuration the program wrote for the core; 0 without one.
    qint64 writtenMixedPort() const {
        QFile file(harness.dir.filePath(QStringLiteral("home/config.yaml")));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("mixed-port: "))
                return line.mid(12).trimmed().toLongLong();
        return 0;
    }

    // The live updates the stand-in core received with this mixed port.
    int coreUpdatesTo(qint64 port) const {
        int updates = 0;
        for (const QByteArray& line : completeLines(recordPath())) {
            const Json command = Json::parse(line.toStdString());
            if (command.value("method", "") != "updateConfig")
                continue;
            updates += Json::parse(command["data"].get<std::string>()).value("mixed-port", qint64{0}) == port;
        }
        return updates;
    }

    qint64 previousPort = 0;
    qint64 nextPort = 0;
};

// A port changed just before the connect is in the configuration and under the system proxy; one changed
// while the connect's configuration is on its way to the core is in neither until the core has it, and
// then in the system proxy too.
TEST_F(MixedPortTest, TheConnectPutsTheSystemProxyOnThePortOfTheWrittenConfiguration) {
    struct Case {
        const char* name;
        bool changeWhileSetupOnItsWay;
    };
    for (const Case& test : {Case{"changed before the connect", false}, Case{"changed during the connect", true}}) {
        SCOPED_TRACE(test.name);
        await(harness.app.setup().updateStatus(false));
        ASSERT_TRUE(spinUntil([&] { return systemProxySettled() && webProxyPort() == 0; }, 5s));
        changeMixedPort(previousPort);
        harness.mac.clearCalls();
        bool connected = false;
        if (test.changeWhileSetupOnItsWay) {
            // The core answers the configuration a while after it has read it: the change lands in between.
            harness.scenario.fault("setupConfig", {{"kind", "late"}, {"ms", 300}});
            const int setups = setupCount();
            runDetached(
                [](SetupControllerExt& setup, bool& done) -> QCoro::Task<void> {
                    co_await setup.updateStatus(true);
                    done = true;
                }(harness.app.setup(), connected),
                QStringLiteral("connect"));
            ASSERT_TRUE(spinUntil([&] { return setupCount() > setups; }, 5s));
            changeMixedPort(nextPort);
            ASSERT_TRUE(spinUntil([&] { return connected; }, 5s));
            harness.scenario.set("faults", Json::object());
        } else {
            changeMixedPort(nextPort);
            await(harness.app.setup().updateStatus(true));
        }
        ASSERT_TRUE(harness.ref().read(isStartProvider));
        ASSERT_TRUE(spinUntil([&] { return systemProxySettled(); }, 5s));

        const qint64 written = writtenMixedPort();
        EXPECT_EQ(written, test.changeWhileSetupOnItsWay ? previousPort : nextPort);
        EXPECT_EQ(webProxyPort(), written) << harness.mac.state().dump();
        if (test.changeWhileSetupOnItsWay) {
            EXPECT_EQ(callsNaming(nextPort), 0) << "the system proxy went ahead of the core";
            // The core takes the port with its live update; the system proxy follows.
            releaseLiveUpdates();
            EXPECT_TRUE(spinUntil([&] { return coreUpdatesTo(nextPort) > 0; }, 5s));
            EXPECT_TRUE(spinUntil([&] { return systemProxySettled() && webProxyPort() == nextPort; }, 5s))
                << harness.mac.state().dump();
            holdLiveUpdates();
        }
    }
}

// A port changed while the proxy runs moves the system proxy once the core listens there, never before;
// a port the core could not take (another program holds it) never gets the system proxy.
TEST_F(MixedPortTest, APortChangedWhileConnectedMovesTheSystemProxyAfterTheCore) {
    struct Case {
        const char* name;
        bool heldByAnotherProgram;
    };
    for (const Case& test : {Case{"the core takes it", false}, Case{"another program holds it", true}}) {
        SCOPED_TRACE(test.name);
        changeMixedPort(previousPort);
        await(harness.app.setup().updateStatus(true));
        ASSERT_TRUE(spinUntil([&] { return systemProxySettled() && webProxyPort() == previousPort; }, 5s))
            << harness.mac.state().dump();
        harness.mac.clearCalls();
        harness.messages.dialogs.clear();
        harness.messages.notices.clear();
        QTcpServer holder;
        if (test.heldByAnotherProgram) {
            ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, quint16(nextPort)));
        }

        changeMixedPort(nextPort);
        ASSERT_TRUE(spinUntil([&] { return systemProxySettled(); }, 5s));
        EXPECT_EQ(callsNaming(nextPort), 0) << "the system proxy moved before the core was told";
        EXPECT_EQ(webProxyPort(), previousPort);

        releaseLiveUpdates();
        ASSERT_TRUE(spinUntil([&] { return coreUpdatesTo(nextPort) > 0; }, 5s));
        if (test.heldByAnotherProgram) {
            ASSERT_TRUE(spinUntil(
                [&] { return !harness.messages.dialogs.isEmpty() || !harness.messages.notices.isEmpty(); }, 5s))
                << "the refusal was not told";
            ASSERT_TRUE(spinUntil([&] { return systemProxySettled(); }, 5s));
            EXPECT_EQ(callsNaming(nextPort), 0) << "the system proxy points at another program";
        } else {
            EXPECT_TRUE(spinUntil([&] { return systemProxySettled() && webProxyPort() == nextPort; }, 5s))
                << harness.mac.state().dump();
        }
        holdLiveUpdates();
        await(harness.app.setup().updateStatus(false));
        ASSERT_TRUE(spinUntil([&] { return systemProxySettled() && webProxyPort() == 0; }, 5s));
    }
}

// The commands of the update loop while the core is gone for good: none waits for a connection that cannot
// come (the connect wait is made far longer than the test's limit).
TEST_F(RunningProxyTest, CallsToACoreKnownToBeGoneEndAtOnce) {
    harness.scenario.set("exitBeforeConnect", 4);
    killTheCore();
    ASSERT_TRUE(spinUntil([&] { return harness.ref().read(startFailedProvider); }, 5s));

    bool ended = false;
    Traffic traffic;
    traffic.up = 1;
    bool stopped = true;
    const auto calls = [&]() -> QCoro::Task<void> {
        traffic = co_await harness.core->getTraffic(false);
        stopped = co_await harness.core->stopListener();
        co_await harness.core->getConnections();
        ended = true;
    };
    runDetached(calls(), QStringLiteral("calls"));
    // Far below the connect wait: only calls that do not wait end in time.
    EXPECT_TRUE(spinUntil([&] { return ended; }, 2s)) << "a call waited for a core known to be gone";
    EXPECT_EQ(traffic, Traffic{});
    EXPECT_FALSE(stopped);
}

} // namespace
} // namespace velyn::test
