#include "controller/app_harness.h"

#include "common/detached.h"
#include "common/throttle.h"
#include "core/core_manager.h"
#include "core_ports.h"
#include "dashboard/cards/card_services.h"
#include "dashboard/cards/mode_cards.h"
#include "screen_services.h"
#include "setup_controller_ext.h"

#include <QCheckBox>

namespace velyn::test {
namespace {

// The program's messages, with the window in front: only then is a crash shown at once.
class ForegroundMessages final : public CoreMessagesPort {
public:
    QString userText(const QString& error) const override { return m_messages.userText(error); }
    void showNotifier(const QString& text) override { m_messages.showNotifier(text); }
    void showMessage(const QString& text) override { m_messages.showMessage(text); }
    bool isForeground() const override { return true; }

private:
    GlobalMessagesPort m_messages;
};

// The harness with the core manager listening to the core's events, as the root view has it.
class CoreConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The controller is used directly, without the start sequence.
        ASSERT_FALSE(harness.app.hasRef());
        attachWithoutStart();
        ports = std::make_unique<ControllerCorePorts>(harness.app, harness.ref());
        const CoreManagerPorts program = ports->ports();
        manager = std::make_unique<CoreManager>(
            *harness.core, harness.events, debouncer,
            CoreManagerPorts{program.setup, program.proxies, program.lists, program.status, foreground,
                             program.state});
        manager->watchState();
    }

    void TearDown() override { manager.reset(); }

    // Attaches a second controller-free reference: the families read the container through `ref()`.
    void attachWithoutStart() {
        harness.app.init().setStartOptions(StartOptions{
            std::chrono::milliseconds(100), std::chrono::hours(1), std::chrono::milliseconds(100),
            []() -> QCoro::Task<void> { co_return; }, [](const QString&) {}});
        await(harness.app.attach(harness.ref()));
    }

    // Makes the connected stand-in exit, as a crash would: the connection closes under the program.
    void crashTheCore() {
        harness.scenario.fault("getMemory", Json{{"kind", "exit"}, {"code", 3}});
        await(harness.core->getMemory());
    }

    ControllerHarness harness;
    ForegroundMessages foreground;
    Debouncer debouncer;
    std::unique_ptr<ControllerCorePorts> ports;
    std::unique_ptr<CoreManager> manager;
};

TEST_F(CoreConnectionTest, TheConnectingStateLastsAtLeastItsMinimum) {
    harness.app.core().setTimings({std::chrono::milliseconds(250)});
    QList<CoreStatus> seen;
    Subscription watch =
        harness.ref().listen(coreStatusProvider, [&](CoreStatus, CoreStatus next) { seen << next; });
    QElapsedTimer elapsed;
    elapsed.start();
    await(harness.app.core()._connectCore());

    // Coarse timers may fire up to 5 % early.
    EXPECT_GE(elapsed.elapsed(), 235);
    EXPECT_EQ(seen, (QList<CoreStatus>{CoreStatus::connecting, CoreStatus::connected}));
}

TEST_F(CoreConnectionTest, ACrashShowsTheErrorAndARestartBringsTheCoreBack) {
    ASSERT_EQ(harness.coreStatus(), CoreStatus::connected);
    harness.messages.notices.clear();
    crashTheCore();

    ASSERT_TRUE(spinUntil([&] { return harness.coreStatus() == CoreStatus::disconnected; }));
    EXPECT_EQ(harness.ref().read(coreErrorProvider), std::optional<QString>(QStringLiteral("socket done")));
    EXPECT_EQ(harness.messages.notices, QStringList{foreground.userText(QStringLiteral("socket done"))});

    await(harness.app.core().restartCore());
    EXPECT_EQ(harness.coreStatus(), CoreStatus::connected);
    EXPECT_EQ(harness.ref().read(coreErrorProvider), std::nullopt);
    EXPECT_TRUE(harness.core->isCompleted());
    EXPECT_EQ(harness.service->livingProcessCount(), 1);
}

TEST_F(CoreConnectionTest, StartingOnDemandRestartsOnlyADisconnectedCore) {
    EXPECT_FALSE(await(harness.app.core().tryStartCore()));
    crashTheCore();
    ASSERT_TRUE(spinUntil([&] { return harness.coreStatus() == CoreStatus::disconnected; }));
    ASSERT_TRUE(spinUntil([&] { return !harness.core->isCompleted(); }));

    EXPECT_TRUE(await(harness.app.core().tryStartCore()));
    EXPECT_EQ(harness.coreStatus(), CoreStatus::connected);
}

// The administrator prompt for TUN, on the stand-in tools: the core executable starts without rights.
class CoreRightsTest : public CoreConnectionTest {
protected:
    void SetUp() override {
        CoreConnectionTest::SetUp();
        harness.mac.changeState([](Json& state) {
            state["files"][fakeCorePath()] =
                Json{{"owner", "user"}, {"group", "staff"}, {"mode", "-rwxr-xr-x"}};
        });
        connections = 0;
        QObject::connect(harness.service.get(), &CoreService::connectionAttached, [this] { ++connections; });
    }

    int connections = 0;
};

TEST_F(CoreRightsTest, AGrantThatTakesRestartsTheCoreOnce) {
    const Result<bool> result = await(harness.app.core()._requestAdmin(true));

    EXPECT_FALSE(result.isSuccess());
    EXPECT_EQ(result.message, QString());
    ASSERT_TRUE(spinUntil([&] { return connections == 1; })) << "the core was not restarted";
    ASSERT_TRUE(spinUntil([&] { return harness.coreStatus() == CoreStatus::connected; }));
    // What the first restart set off has had its turn: the events of the connection it ended are
    // delivered, and a command's round trip to the new core has passed whatever was sent before it. A
    // second restart would have marked the core disconnected at once.
    QCoreApplication::processEvents();
    await(harness.core->getMemory());
    QCoreApplication::processEvents();
    EXPECT_EQ(harness.coreStatus(), CoreStatus::connected);
    EXPECT_EQ(connections, 1) << "the core was restarted more than once";
}

// The whole road: an apply with TUN on asks for the rights, the stand-in tools grant them, and the restart
// with its own apply runs once the asking apply has ended (from inside it, it would wait for itself).
TEST_F(CoreRightsTest, AnApplyThatGetsTheRightsEndsThenTheCoreRestartsAndAppliesWithTun) {
    // Turning TUN on below also starts the core manager's debounced configuration update. It is held off
    // past the end of the test, which follows the apply's own road: fired on the wall clock, it would land
    // anywhere in that road on a loaded machine, and one still running its tool at the end is left behind.
    harness.app.setup().setTimings({.updateConfigDebounce = std::chrono::hours(1)});
    // Both live only while watched, as the screens and the settings saver watch them in the program.
    const Subscription keepSettings =
        harness.ref().listen(patchClashConfigProvider, [](const ClashConfig&, const ClashConfig&) {});
    const Subscription keepTun = harness.ref().listen(realTunEnableProvider, [](bool, bool) {});
    harness.ref().notifier(patchClashConfigProvider).update([](ClashConfig config) {
        config.tun.enable = true;
        return config;
    });
    int appliesEnded = 0;
    const auto apply = [&]() -> QCoro::Task<void> {
        co_await harness.app.setup().applyProfile(true);
        ++appliesEnded;
    };

    runDetached(apply(), QStringLiteral("apply"));
    ASSERT_TRUE(spinUntil([&] { return appliesEnded == 1; }, std::chrono::seconds(10)))
        << "the apply that asked for the rights never ended";
    ASSERT_TRUE(spinUntil([&] { return connections == 1 && harness.ref().read(realTunEnableProvider); },
                          std::chrono::seconds(10)))
        << "no restart with TUN on after the grant: " << connections << " connections, TUN "
        << harness.ref().read(realTunEnableProvider) << ", "
        << harness.mac.callsOf(QStringLiteral("osascript")).size() << " prompts";

    runDetached(apply(), QStringLiteral("apply"));
    ASSERT_TRUE(spinUntil([&] { return appliesEnded == 2; }, std::chrono::seconds(10)))
        << "a later apply is held up";
    EXPECT_EQ(connections, 1) << "the core was restarted more than once";
    EXPECT_EQ(harness.mac.callsOf(QStringLiteral("osascript")).size(), 1) << "the rights were asked for again";
}

TEST_F(CoreRightsTest, AGrantReportedButNotTakenTurnsTunOffWithOneMessage) {
    // The prompt's command succeeds, yet the executable keeps its owner and mode.
    harness.mac.changeState([](Json& state) {
        state["faults"] = Json::array(
            {Json{{"command", Json::array({"chown"})}, {"effect", "output"}, {"stdout", ""}, {"exit", 0}},
             Json{{"command", Json::array({"chmod"})}, {"effect", "output"}, {"stdout", ""}, {"exit", 0}}});
    });

    // Only what the rights request says counts here, not what the start-up's first apply said.
    harness.messages.notices.clear();
    const Result<bool> result = await(harness.app.core()._requestAdmin(true));

    EXPECT_TRUE(result.isSuccess());
    EXPECT_EQ(result.data, std::optional<bool>(false));
    EXPECT_FALSE(harness.ref().read(realTunEnableProvider));
    EXPECT_EQ(connections, 0) << "the core was restarted for a grant that did not take";
    EXPECT_EQ(harness.messages.notices.size(), 1);
}

TEST_F(CoreRightsTest, ARefusedPromptTurnsTunOffAndSaysWhy) {
    harness.mac.changeState([](Json& state) { state["prompt"] = "cancel"; });

    harness.messages.notices.clear();
    const Result<bool> result = await(harness.app.core()._requestAdmin(true));

    EXPECT_EQ(result, Result<bool>::success(false));
    EXPECT_EQ(connections, 0);
    EXPECT_EQ(harness.messages.notices, QStringList{appLocalizations().tunRightsFailed()});
}

// The program's TUN card over the controller, the stand-in core and the stand-in Mac: a grant that fails
// (the Mac does not know the core file, as `make run`'s did not) leaves the card off and says why; once the
// Mac knows the file, turning the card on asks again, the grant takes and the card shows TUN on.
TEST_F(CoreRightsTest, AGrantThatFailsLeavesTheCardOffWithTheMessageAndTheSwitchAsksAgain) {
    harness.mac.changeState([](Json& state) { state["files"].erase(fakeCorePath()); });
    AppScreenServices screens(harness.app, harness.ref());
    AppDashboardCardServices services(harness.app, screens);
    TunToggleCard card(services);
    harness.messages.notices.clear();

    card.toggle()->click();
    ASSERT_TRUE(harness.ref().read(patchClashConfigProvider).tun.enable);
    // What the root view's settings follower does after a change of the settings.
    harness.app.setup().updateConfigDebounce();
    ASSERT_TRUE(spinUntil([&] { return !harness.messages.notices.isEmpty(); }, std::chrono::seconds(5)))
        << "no word on the failed grant";
    EXPECT_EQ(harness.messages.notices, QStringList{appLocalizations().tunRightsFailed()});
    EXPECT_EQ(harness.mac.callsOf(QStringLiteral("osascript")).size(), 1);
    EXPECT_FALSE(card.isInForce());
    EXPECT_FALSE(card.toggle()->isChecked());
    EXPECT_EQ(card.stateText(), appLocalizations().disabled());
    EXPECT_TRUE(harness.ref().read(patchClashConfigProvider).tun.enable) << "the wish is kept";

    harness.mac.changeState([](Json& state) {
        state["files"][fakeCorePath()] = Json{{"owner", "user"}, {"group", "staff"}, {"mode", "-rwxr-xr-x"}};
    });
    card.toggle()->click();
    ASSERT_TRUE(spinUntil([&] { return card.isInForce(); }, std::chrono::seconds(10)))
        << harness.mac.callsOf(QStringLiteral("osascript")).size() << " prompts, " << connections
        << " restarts";
    EXPECT_TRUE(card.toggle()->isChecked());
    EXPECT_EQ(card.stateText(), appLocalizations().enabled());
    EXPECT_EQ(harness.mac.callsOf(QStringLiteral("osascript")).size(), 2);
    EXPECT_EQ(connections, 1) << "the core restarts once with its rights";
    EXPECT_EQ(harness.messages.notices.size(), 1);
}

TEST_F(CoreRightsTest, NoTunWantedAsksNothing) {
    EXPECT_EQ(await(harness.app.core()._requestAdmin(false)), Result<bool>::success(false));
    EXPECT_TRUE(harness.mac.callsOf(QStringLiteral("osascript")).isEmpty());
    EXPECT_TRUE(harness.mac.callsOf(QStringLiteral("stat")).isEmpty());
}

} // namespace
} // namespace velyn::test
