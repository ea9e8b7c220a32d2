/*
 * Exercises the wrappers that run coroutine actions for the controllers: where a failure ends up,
 * when the hooks fire and which loading flags move. The tests build an action and its options,
 * await the run, then check its bool result against what the host collected as notices and
 * dialogs. The later tests call the mode, run time and toggle methods directly and read the
 * providers in the shared container before and after. Dialogs can arrive through the event queue,
 * so tests that expect one process events before looking.
 */
#include "setup_fixture.h"

#include "common/clock.h"
#include "common/error_text.h"

#include <stdexcept>

namespace velyn::test {
namespace {

class CommonGuardedRunTest : public ControllerFixture {
protected:
    // An action that fails with the text.
    static std::function<QCoro::Task<void>()> failing(QString text) {
        // The captured text lives in the lambda object, not in the coroutine frame, so the
        // returned function has to outlive the task it starts.
        return [text]() -> QCoro::Task<void> {
            throw std::runtime_error(text.toStdString());
            // Never reached, but it makes the lambda a coroutine: the exception is then kept in
            // the task and surfaces when awaited, instead of being thrown by the call itself.
            co_return;
        };
    }

    // Every change of any loading flag, as "tag:value".
    Subscription recordLoading(QStringList& changes) {
        // The closure returned below shares this vector, which keeps the listeners of all tags
        // alive after the method returns. They write to the caller's list by reference, so that
        // list must outlive them.
        auto subscriptions = std::make_shared<std::vector<Subscription>>();
        for (LoadingTag tag : enumValues<LoadingTag>()) {
            subscriptions->push_back(
                container->listen(loadingProvider(tag), [&changes, tag](bool, bool next) {
                    changes << enumQName(tag) + QLatin1Char(':') +
                                   (next ? QLatin1String("on") : QLatin1String("off"));
                }));
        }
        return Subscription([subscriptions] { subscriptions->clear(); });
    }
};

TEST_F(CommonGuardedRunTest, ASilentFailureIsLoggedAndShownAsOneInAppMessage) {
    QStringList logged;
    commonPrint().setInAppSink([&](LogLevel level, const QString& payload, const QString&) {
        if (level == LogLevel::warning)
            logged << payload;
    });
    int ends = 0;
    SafeRunOptions options;
    options.title = QStringLiteral("Import");
    options.onEnd = [&] { ++ends; };

    const bool done = await(common().safeRun(failing(QStringLiteral("Connection refused")), options));
    // The sink holds a reference to a local list, so it is taken out before the test returns.
    commonPrint().setInAppSink({});

    EXPECT_FALSE(done);
    EXPECT_EQ(ends, 1);
    // Comparing the whole list also proves that there was no second notice.
    EXPECT_EQ(host.notices, QStringList{zhError(QStringLiteral("Connection refused"))});
    EXPECT_TRUE(host.dialogs.isEmpty());
    // Other warnings may be logged too; exactly one entry has to carry the title, the arrow and
    // the error text.
    EXPECT_TRUE(logged.filter(QStringLiteral("Import ===> Connection refused, ")).size() == 1)
        << logged.join('\n').toStdString();
}

TEST_F(CommonGuardedRunTest, ALoudFailureOpensOneDialogTitledWithTheTitleOrTip) {
    struct Case {
        std::optional<QString> title;
        QString expected;
    };
    for (const Case& c : {Case{QStringLiteral("Import"), QStringLiteral("Import")},
                          Case{std::nullopt, QStringLiteral("tip")}}) {
        // The host lasts over both passes. Without this the second pass would count two dialogs.
        host.dialogs.clear();
        SafeRunOptions options;
        options.silence = false;
        options.title = c.title;
        EXPECT_FALSE(await(common().safeRun(failing(QStringLiteral("broken")), options)));
        // The dialog is asked for on the way out of the run; what that left queued is delivered.
        QCoreApplication::processEvents();
        ASSERT_EQ(host.dialogs.size(), 1);
        EXPECT_EQ(host.dialogs[0].title, c.expected);
        EXPECT_EQ(host.dialogs[0].message, zhError(QStringLiteral("broken")));
        EXPECT_TRUE(host.notices.isEmpty());
    }
}

TEST_F(CommonGuardedRunTest, SuccessRunsBothHooksAndShowsNothing) {
    QStringList calls;
    SafeRunOptions options;
    options.onStart = [&] { calls << QStringLiteral("start"); };
    options.onEnd = [&] { calls << QStringLiteral("end"); };
    std::function<QCoro::Task<void>()> action = [&]() -> QCoro::Task<void> {
        calls << QStringLiteral("action");
        co_return;
    };
    EXPECT_TRUE(await(common().safeRun(action, options)));
    EXPECT_EQ(calls, (QStringList{"start", "action", "end"}));
    EXPECT_TRUE(host.notices.isEmpty());
    EXPECT_TRUE(host.dialogs.isEmpty());
}

// The hook throws before the action is reached, so the action never runs, yet the run still
// returns false and tells the user once.
TEST_F(CommonGuardedRunTest, AFailingStartHookCountsAsAFailureOfTheAction) {
    bool ran = false;
    SafeRunOptions options;
    options.onStart = [] { throw std::runtime_error("no start"); };
    std::function<QCoro::Task<void>()> action = [&]() -> QCoro::Task<void> {
        ran = true;
        co_return;
    };
    EXPECT_FALSE(await(common().safeRun(action, options)));
    EXPECT_FALSE(ran);
    EXPECT_EQ(host.notices.size(), 1);
}

TEST_F(CommonGuardedRunTest, ADialogWithoutRootViewFailsToTheCallerAfterTheEndHook) {
    // With no host there is nowhere to open the dialog, so the error leaves the awaited run
    // instead of turning into a false result.
    globalState().setMessageHost(nullptr);
    int ends = 0;
    SafeRunOptions options;
    options.silence = false;
    options.onEnd = [&] { ++ends; };
    EXPECT_THROW(await(common().safeRun(failing(QStringLiteral("broken")), options)), NoRootViewError);
    EXPECT_EQ(ends, 1);
}

TEST_F(CommonGuardedRunTest, ALoadingRunRaisesOnlyTheFlagOfItsTag) {
    QStringList changes;
    Subscription recording = recordLoading(changes);
    bool raisedDuringAction = false;
    std::function<QCoro::Task<void>()> action = [&]() -> QCoro::Task<void> {
        raisedDuringAction = container->read(loadingProvider(LoadingTag::profiles));
        co_return;
    };
    EXPECT_TRUE(await(common().loadingRun(action, LoadingTag::profiles)));
    EXPECT_TRUE(raisedDuringAction);
    // The flag may drop only after the run has returned, hence the wait of up to three seconds.
    EXPECT_TRUE(spinUntil([&] { return !container->read(loadingProvider(LoadingTag::profiles)); }, 3s));
    // Every tag is being recorded, so this also shows that no other flag moved.
    EXPECT_EQ(changes, (QStringList{"profiles:on", "profiles:off"}));

    changes.clear();
    // Without a tag no flag is raised; the third argument makes the failure silent, which gives a
    // notice rather than a dialog.
    EXPECT_FALSE(await(common().loadingRun(failing(QStringLiteral("broken")), std::nullopt, true)));
    EXPECT_TRUE(changes.isEmpty()) << changes.join(' ').toStdString();
    EXPECT_EQ(host.notices.size(), 1);
    // Loud unless told otherwise.
    EXPECT_FALSE(await(common().loadingRun(failing(QStringLiteral("broken")), std::nullopt)));
    QCoreApplication::processEvents();
    EXPECT_EQ(host.dialogs.size(), 1);
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(CommonGuardedRunTest, ModeCycleAndTheGlobalGroup) {
    addProfile(profileText(mixedPort));
    auto mode = [this] { return container->read(patchClashConfigProvider).mode; };
    // The fourth step shows the wrap-around: after rule comes global again.
    const QList<Mode> cycle = {Mode::global, Mode::direct, Mode::rule, Mode::global};
    for (Mode expected : cycle) {
        common().updateMode();
        EXPECT_EQ(mode(), expected);
    }
    // The cycle leaves the current group alone; choosing global makes "GLOBAL" the current group.
    EXPECT_EQ(container->read(currentProfileProvider)->currentGroupName, std::nullopt);
    // Read after the cycle, so the difference of two below belongs to the two mode changes alone.
    const qint64 checks = container->read(checkIpNumProvider);
    setup().changeMode(Mode::direct);
    EXPECT_EQ(container->read(currentProfileProvider)->currentGroupName, std::nullopt);
    setup().changeMode(Mode::global);
    EXPECT_EQ(mode(), Mode::global);
    EXPECT_EQ(container->read(currentProfileProvider)->currentGroupName, QStringLiteral("GLOBAL"));
    EXPECT_EQ(container->read(checkIpNumProvider), checks + 2);
}

TEST_F(CommonGuardedRunTest, RunTimeCountsFromTheStartTime) {
    ManualClock clock = ManualClock::atMillis(1700000000000);
    ScopedClock scoped(clock);
    common().updateRunTime();
    EXPECT_EQ(container->read(runTimeProvider), std::nullopt);
    await(globalState().handleStart(coreController(), {}));
    // The run time comes from the manual clock: started at 1700000000000 and read 2500 ms later,
    // it is exactly 2500, however long the test takes.
    clock.advanceMillis(2500);
    common().updateRunTime();
    EXPECT_EQ(container->read(runTimeProvider), 2500);
    EXPECT_TRUE(await(globalState().handleStop(coreController(), std::chrono::seconds(2))));
    common().updateRunTime();
    EXPECT_EQ(container->read(runTimeProvider), std::nullopt);
}

TEST_F(CommonGuardedRunTest, SmallToggles) {
    const bool title = container->read(appSettingProvider).showTrayTitle;
    common().updateSpeedStatistics();
    EXPECT_EQ(container->read(appSettingProvider).showTrayTitle, !title);
    common().toPage();
    EXPECT_EQ(container->read(currentPageLabelProvider), PageLabel::profiles);

    struct Detection {
        NetworkDetectionState state;
        int checks;
    };
    // Only the first case, with a false flag and no address information, asks for a check; either
    // a true flag or a known address is enough to prevent it.
    const QList<Detection> detections = {
        {{false, std::nullopt}, 1},
        {{true, std::nullopt}, 0},
        {{false, IpInfo{}}, 0},
    };
    for (const Detection& d : detections) {
        // The state is captured by copy because the source stays installed after this pass of the
        // loop has ended.
        setup().setNetworkDetectionSource([d] { return d.state; });
        // The counter keeps growing from case to case, so each one is measured as a difference.
        const qint64 before = container->read(checkIpNumProvider);
        setup().tryCheckIp();
        EXPECT_EQ(container->read(checkIpNumProvider) - before, d.checks) << toText(d.state).toStdString();
    }
}

} // namespace
} // namespace velyn::test
