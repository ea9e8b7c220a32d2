#include "controller/app_harness.h"

#include <algorithm>
#include <chrono>

namespace velyn::test {
namespace {

void attach(ControllerHarness& harness) {
    await(harness.app.attach(harness.ref()));
}

// Every time-out the start could wait on is set this long: a start that ends did not wait for one.
constexpr auto kNeverPasses = std::chrono::hours(1);

TEST(StartSequence, WithTheStandInCoreItEndsWithStartUpComplete) {
    ControllerHarness harness;
    attach(harness);

    EXPECT_TRUE(harness.ref().read(initProvider));
    EXPECT_TRUE(harness.app.attached());
    EXPECT_EQ(harness.coreStatus(), CoreStatus::connected);
    EXPECT_EQ(harness.ref().read(coreErrorProvider), std::nullopt);
    // Not a silent launch: the window is shown; the disclaimer counts as accepted.
    EXPECT_TRUE(harness.window.visible) << harness.window.calls.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(harness.ref().read(appSettingProvider).disclaimerAccepted);
    EXPECT_TRUE(harness.consoleLines.isEmpty());
    // The tray got its menu at the start.
    EXPECT_TRUE(spinUntil([&] { return !harness.tray.menu.isEmpty(); }));
}

TEST(StartSequence, OnlyLogLinesAfterTheStartReachTheInAppList) {
    ControllerHarness harness;
    auto hasLine = [&](const QString& text) {
        const QList<Log> logs = harness.ref().read(logsProvider).list();
        return std::any_of(logs.begin(), logs.end(),
                           [&](const Log& log) { return log.payload.endsWith(text); });
    };
    commonPrint().log(QStringLiteral("before the start"));
    attach(harness);
    commonPrint().log(QStringLiteral("after the start"));

    EXPECT_TRUE(spinUntil([&] { return hasLine(QStringLiteral("after the start")); }));
    EXPECT_FALSE(hasLine(QStringLiteral("before the start")));
}

TEST(StartSequence, ASilentLaunchKeepsTheWindowHidden) {
    ControllerHarness harness;
    harness.ref().notifier(appSettingProvider).update([](AppSettingProps props) {
        props.silentLaunch = true;
        return props;
    });
    attach(harness);

    EXPECT_TRUE(harness.ref().read(initProvider));
    EXPECT_FALSE(harness.window.visible);
    EXPECT_FALSE(harness.window.calls.contains(QStringLiteral("show")));
}

TEST(StartSequence, WithTheCoreMissingItCompletesAndTellsWhy) {
    ControllerHarness::Setup setup;
    QTemporaryDir nowhere;
    setup.corePath = nowhere.filePath(QStringLiteral("VelynCore"));
    setup.connectTimeout = kNeverPasses;
    setup.replyTimeout = kNeverPasses;
    setup.start.coreConnectCap = kNeverPasses;
    ControllerHarness harness(setup);
    LogCapture log;

    ASSERT_TRUE(finishes(harness.app.attach(harness.ref()))) << "the start waited for the missing core";

    EXPECT_TRUE(harness.ref().read(initProvider));
    EXPECT_EQ(harness.coreStatus(), CoreStatus::disconnected);
    const std::optional<QString> error = harness.ref().read(coreErrorProvider);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    // Told once, in the catalogue's words, with the system's reason in the log; the profile waits for a
    // core rather than fail with a cause of its own.
    EXPECT_EQ(harness.messages.notices, QStringList{appLocalizations().coreStartFailed()});
    EXPECT_TRUE(log.contains(QStringLiteral("core not started: ") + *error, LogLevel::warning))
        << log.dump().toStdString();
}

// A reply of the wrong kind to the core's initialisation used to be dropped, and the start sat behind it
// for the call's whole time limit.
TEST(StartSequence, AWrongAnswerToTheCoresInitialisationEndsItsWaitAtOnceAndTellsWhy) {
    ControllerHarness::Setup setup;
    setup.replyTimeout = kNeverPasses;
    ControllerHarness harness(setup);
    harness.scenario.fault("initClash", {{"kind", "wrongType"}});
    LogCapture log;
    QList<std::optional<QString>> coreErrors;
    Subscription watch = harness.ref().listen(
        coreErrorProvider,
        [&](const std::optional<QString>&, const std::optional<QString>& next) { coreErrors << next; });

    ASSERT_TRUE(finishes(harness.app.attach(harness.ref()))) << "the start waited out the initialisation's limit";

    EXPECT_TRUE(harness.ref().read(initProvider));
    EXPECT_EQ(harness.coreStatus(), CoreStatus::connected);
    // The core error tells it (the stand-in did initialise, so the groups that load next clear it again).
    const QString why =
        QStringLiteral("the core answered initClash with a string where a boolean was expected");
    EXPECT_TRUE(coreErrors.contains(std::optional<QString>(why)));
    EXPECT_EQ(log.count(QStringLiteral("core line ===> ") + why, LogLevel::warning), 1)
        << log.dump().toStdString();
    EXPECT_EQ(log.count(QStringLiteral("init core failed: ") + why, LogLevel::warning), 1);
}

TEST(StartSequence, WithASilentCoreItGoesOnAfterTheCapAndSaysSo) {
    ControllerHarness::Setup setup;
    // Far apart: the core's own time-out is the later of the two however slow the machine.
    setup.connectTimeout = 4000ms;
    setup.start.coreConnectCap = 150ms;
    // The start's own commands after the cap wait this long for the core that never comes.
    setup.connectWait = 200ms;
    ControllerHarness harness(setup);
    harness.scenario.set("connect", false);

    attach(harness);

    EXPECT_TRUE(harness.ref().read(initProvider));
    EXPECT_EQ(harness.consoleLines,
              QStringList{QStringLiteral("[Velyn] _connectCore timeout \u2014 continuing without core")});
    // The start went on while the attempt was still running (one that had waited for the core's time-out
    // would find the status settled); the attempt settles it when that time-out passes.
    EXPECT_EQ(harness.coreStatus(), CoreStatus::connecting) << "the start waited for the core beyond its cap";
    EXPECT_TRUE(spinUntil([&] { return harness.coreStatus() == CoreStatus::disconnected; }, 30s));
}

TEST(StartSequence, TheInitialStatusRunsOnlyWhileItIsPending) {
    ControllerHarness harness;
    LogCapture log;
    globalState().needInitStatus = false;
    attach(harness);

    EXPECT_TRUE(log.contains(QStringLiteral("init status cancel")));
    EXPECT_TRUE(harness.ref().read(initProvider));
}

} // namespace
} // namespace velyn::test
