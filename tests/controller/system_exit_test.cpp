#include "controller/app_harness.h"

#include "application.h"
#include "common/detached.h"
#include "common/throttle.h"
#include "desktop/window_manager.h"
#include "plugins/window_ext.h"
#include "runner.h"
#include "state/derived_providers.h"

#include <csignal>

namespace velyn::test {
namespace {

// A started program: the controller attached (the stand-in core connected), the system proxy on and the
// DNS servers extended, as while the proxy runs in TUN mode.
class ExitTest : public ::testing::Test {
protected:
    explicit ExitTest(ControllerHarness::Setup setup = {})
        : harness(setup) {}

    void SetUp() override {
        await(harness.app.attach(harness.ref()));
        ASSERT_EQ(harness.coreStatus(), CoreStatus::connected);
        await(harness.desktop->macOS().updateDns(false));
        ASSERT_EQ(harness.dnsServers(), Json::array({"192.168.1.1", "1.1.1.1"}));
        ASSERT_TRUE(harness.anySystemProxyOn());
    }

    void expectRestoredAndEnded() {
        ASSERT_TRUE(spinUntil([&] { return harness.app.system().exitFinished(); }, 30s))
            << "the exit did not end";
        EXPECT_EQ(harness.exitCodes, QList<int>{0});
        EXPECT_FALSE(harness.anySystemProxyOn());
        EXPECT_EQ(harness.dnsServers(), Json::array({"192.168.1.1"}));
        EXPECT_TRUE(harness.tray.destroyed);
        EXPECT_TRUE(harness.window.calls.contains(QStringLiteral("close")));
        EXPECT_TRUE(spinUntil([&] { return harness.service->livingProcessCount() == 0; }, 30s));
        EXPECT_FALSE(QFile::exists(harness.dir.filePath(QStringLiteral("core.sock"))));
    }

    ControllerHarness harness;
};

TEST_F(ExitTest, TheTrayExitItemRestoresTheSystemAndEndsWithZero) {
    await(harness.app.system().updateTray());
    const TrayMenuItem* exit = harness.tray.item(appLocalizations().exit());
    ASSERT_NE(exit, nullptr);
    exit->action();
    expectRestoredAndEnded();
}

TEST_F(ExitTest, TheSystemsQuitRequestRestoresTheSystemAndEndsWithZero) {
    WindowExtManager windowExt(harness.messenger);
    Debouncer debouncer;
    WindowManager manager(harness.window, harness.desktop->windowActions(), harness.desktop->autoLaunch(),
                          windowExt, debouncer);
    // What the runner sends when the operating system asks the program to quit.
    await(harness.messenger.send(QString::fromLatin1(WindowExtManager::channelName),
                                 MethodCall{QStringLiteral("shouldTerminate"), nullptr}));
    expectRestoredAndEnded();
}

// The whole way of the operating system's request: the runner's signal handling and window extension, the
// channel, the program's window manager, the exit sequence.
TEST_F(ExitTest, AHangUpSignalThroughTheRunnerRestoresTheSystemAndEndsWithZero) {
    WindowExtManager windowExt(harness.messenger);
    Debouncer debouncer;
    WindowManager manager(harness.window, harness.desktop->windowActions(), harness.desktop->autoLaunch(),
                          windowExt, debouncer);
    int normalExits = 0;
    runner::Runner::Options options;
    options.messenger = &harness.messenger;
    options.loginItems = std::make_unique<runner::MemoryLoginItems>();
    options.normalExit = [&] { ++normalExits; };
    const runner::Runner runner(std::move(options));

    ASSERT_EQ(::raise(SIGHUP), 0);
    expectRestoredAndEnded();
    EXPECT_EQ(normalExits, 0) << "the program took the request; the runner must not end the process itself";
}

TEST_F(ExitTest, TheRootViewGoingRunsTheExit) {
    Application::Options options;
    options.attachAfterFirstFrame = false;
    auto root = std::make_unique<Application>(harness.ref(), *harness.desktop, harness.app, options);
    root.reset();
    expectRestoredAndEnded();
}

TEST_F(ExitTest, ManyExitRequestsRunTheExitOnce) {
    await(harness.app.system().updateTray());
    const TrayMenuItem* exit = harness.tray.item(appLocalizations().exit());
    ASSERT_NE(exit, nullptr);
    exit->action();
    exit->action();
    // Held, so that its end is known: a request that ran the exit again would have ended the process again
    // by then.
    QCoro::Task<void> another = harness.app.system().handleExit();
    expectRestoredAndEnded();
    ASSERT_TRUE(finishes(std::move(another)));
    EXPECT_EQ(harness.exitCodes, QList<int>{0});
    EXPECT_EQ(harness.mac.callsOf(QStringLiteral("networksetup"), QStringLiteral("-setdnsservers")).size(), 2)
        << "the DNS servers were set again after the one restore";
}

// The hanging tool is ended at the hang limit, well within the wait at the harness's end for the changes of
// the system proxy and DNS to be over.
class HangingToolExitTest : public ExitTest {
protected:
    HangingToolExitTest()
        : ExitTest(withHangLimit()) {}

    static ControllerHarness::Setup withHangLimit() {
        ControllerHarness::Setup setup;
        setup.toolLimit = kHangLimit;
        return setup;
    }
};

TEST_F(HangingToolExitTest, AHangingRestoreStillEndsTheProcessAtTheForcedExit) {
    harness.mac.changeState([](Json& state) {
        state["faults"] = Json::array({Json{
            {"command", Json::array({"networksetup", "-listallnetworkservices"})}, {"effect", "hang"}}});
    });
    harness.app.system().setTimings({300ms, 20ms});
    LogCapture log;
    runDetached(harness.app.system().handleExit(), QStringLiteral("exit"));
    // The restore never ends: only the forced exit can end the process.
    ASSERT_TRUE(spinUntil([&] { return !harness.exitCodes.isEmpty(); }, 30s));
    EXPECT_TRUE(log.contains(QStringLiteral("exit forced"), LogLevel::warning)) << log.dump().toStdString();
    EXPECT_EQ(harness.exitCodes, QList<int>{0});
    // Forced: the core process is killed, not left behind.
    EXPECT_TRUE(spinUntil([&] { return harness.service->livingProcessCount() == 0; }, 10s));
}

// A core that ignores SIGTERM is still gone when the exit has ended: the exit does not wait for it (given an
// hour, it ends all the same), and the kill after the core's grace ends it.
class StubbornCoreExitTest : public ExitTest {
protected:
    StubbornCoreExitTest()
        : ExitTest(stubborn()) {}

    static ControllerHarness::Setup stubborn() {
        ControllerHarness::Setup setup;
        setup.killGrace = 300ms;
        setup.system.forcedExit = std::chrono::hours(1);
        return setup;
    }

    void SetUp() override {
        harness.scenario.set("ignoreSigterm", true);
        ExitTest::SetUp();
    }
};

TEST_F(StubbornCoreExitTest, TheExitEndsWithinItsLimitAndNoCoreRemains) {
    LogCapture log;
    runDetached(harness.app.system().handleExit(), QStringLiteral("exit"));
    ASSERT_TRUE(spinUntil([&] { return !harness.exitCodes.isEmpty(); }, 30s));
    EXPECT_TRUE(spinUntil([&] { return harness.service->livingProcessCount() == 0; }, 30s));
    EXPECT_EQ(harness.exitCodes, QList<int>{0});
    EXPECT_FALSE(log.contains(QStringLiteral("exit forced"))) << log.dump().toStdString();
}

// ---- Close button ----------------------------------------------------------------------------------------

TEST_F(ExitTest, TheCloseButtonHidesWhileMinimiseOnExitIsOn) {
    harness.window.visible = true;
    await(harness.app.system().handleBackOrExit());
    EXPECT_FALSE(harness.window.visible);
    EXPECT_TRUE(harness.exitCodes.isEmpty());
    EXPECT_TRUE(harness.anySystemProxyOn());
}

TEST_F(ExitTest, TheCloseButtonExitsWhileMinimiseOnExitIsOff) {
    harness.ref().notifier(appSettingProvider).update([](AppSettingProps props) {
        props.minimizeOnExit = false;
        return props;
    });
    runDetached(harness.app.system().handleBackOrExit(), QStringLiteral("close"));
    expectRestoredAndEnded();
}

TEST_F(ExitTest, TheCloseButtonDoesNothingWhileBlocked) {
    harness.ref().notifier(backBlockProvider).setState(true);
    harness.window.visible = true;
    await(harness.app.system().handleBackOrExit());
    EXPECT_TRUE(harness.window.visible);
    EXPECT_TRUE(harness.exitCodes.isEmpty());
}

// ---- Small operations -------------------------------------------------------------------------------------

TEST_F(ExitTest, TheLocalAddressIsUnknownForAMomentThenReadAgain) {
    harness.ref().notifier(localIpProvider).setState(QStringLiteral("old"));
    QCoro::Task<void> update = harness.app.system().updateLocalIp();
    EXPECT_EQ(harness.ref().read(localIpProvider), std::nullopt);
    await(std::move(update));
    EXPECT_TRUE(harness.ref().read(localIpProvider).has_value());
}

TEST_F(ExitTest, TheTogglesFlipTheirSettings) {
    SystemControllerExt& system = harness.app.system();
    const bool tun = harness.ref().read(patchClashConfigProvider).tun.enable;
    const bool proxy = harness.ref().read(networkSettingProvider).systemProxy;
    const bool launch = harness.ref().read(appSettingProvider).autoLaunch;
    system.updateTun();
    system.updateSystemProxy();
    system.updateAutoLaunch();
    EXPECT_NE(harness.ref().read(patchClashConfigProvider).tun.enable, tun);
    EXPECT_NE(harness.ref().read(networkSettingProvider).systemProxy, proxy);
    EXPECT_NE(harness.ref().read(appSettingProvider).autoLaunch, launch);
}

} // namespace
} // namespace velyn::test
