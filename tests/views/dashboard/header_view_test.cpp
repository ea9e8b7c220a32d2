// The dashboard header: the core status dot's states, looks and dialog, the version label and the manual
// subscription refresh.

#include "views/dashboard/dashboard_fixture.h"

#include "dashboard/header_view.h"

namespace velyn::test {
namespace {

// Each test builds the header through `showHeader`, which hands it the fixture's `actions`. A test
// then drives the header by changing provider state or clicking, and reads the outcome from the
// widgets or from what `actions` recorded.
class HeaderViewTest : public DashboardTest {
protected:
    HeaderView* showHeader() { return show(new HeaderView(actions)); }
};

// Each row is checked twice: `coreDotState` gets the inputs directly, then the shown dot must
// reach the same state from the providers it watches. A rule that is right but wired to the wrong
// provider fails in the second check.
TEST_F(HeaderViewTest, TheDotFollowsTheCoreTheStartAndTheGroups) {
    struct Case {
        const char* what;
        CoreStatus core;
        bool started;
        bool initialised;
        bool profile;
        int groups;
        DotState expected;
    };
    // The rows show which input outranks which. With the core connected and started, a profile
    // with 0 groups gives `warning`, while the same row without the profile gives `on`. A
    // disconnected core is `error` or `off` by `initialised` alone, as those two rows differ in
    // nothing else.
    const Case cases[] = {
        {"core starting", CoreStatus::connecting, true, true, true, 0, DotState::connecting},
        {"profile but no groups, even started", CoreStatus::connected, true, true, true, 0,
         DotState::warning},
        {"no groups and no profile, started", CoreStatus::connected, true, true, false, 0, DotState::on},
        {"no groups and no profile, stopped", CoreStatus::connected, false, true, false, 0,
         DotState::running},
        {"started with groups", CoreStatus::connected, true, true, true, 3, DotState::on},
        {"stopped with groups", CoreStatus::connected, false, true, true, 3, DotState::running},
        {"core gone after start-up", CoreStatus::disconnected, false, true, true, 3, DotState::error},
        {"core gone during start-up", CoreStatus::disconnected, false, false, true, 3, DotState::off},
    };
    // One header serves every row, so each round has to set every input again.
    HeaderView* header = showHeader();
    for (const Case& c : cases) {
        DotInputs inputs{c.core, c.started, c.initialised, c.profile, c.groups};
        EXPECT_EQ(coreDotState(inputs), c.expected) << c.what;

        // The same through the state the dot watches.
        container.notifier(initProvider).setState(c.initialised);
        // The else branch matters as much as the first: without it the third row would still hold
        // the second row's profile and the dot would stay at `warning` instead of `on`.
        if (c.profile)
            setProfile();
        else
            container.notifier(currentProfileIdProvider).setState(std::nullopt);
        QList<Group> groups;
        for (int i = 0; i < c.groups; ++i)
            groups << group(QStringLiteral("G%1").arg(i));
        // The dot is read after the last setter, so the states it passes through on the way do not
        // count.
        setGroups(groups);
        setStarted(c.started);
        setCore(c.core);
        EXPECT_EQ(header->dot()->state(), c.expected) << c.what;
    }
}

TEST_F(HeaderViewTest, EachStateHasItsColourPulseAndGlow) {
    struct Case {
        DotState state;
        QRgb color;
        // No value means a steady dot.
        std::optional<std::chrono::milliseconds> period;
        bool glows;
    };
    // `running` and `on` share one green, so the 2400 ms pulse is what tells them apart. `off` is
    // the one state without a glow.
    const Case cases[] = {
        {DotState::off, 0xFF667085, std::nullopt, false},    {DotState::connecting, 0xFF1677FF, 1200ms, true},
        {DotState::running, 0xFF34C759, std::nullopt, true}, {DotState::on, 0xFF34C759, 2400ms, true},
        {DotState::warning, 0xFFD18B2A, 1200ms, true},       {DotState::error, 0xFFB54B3E, 1000ms, true},
    };
    for (const Case& c : cases) {
        const DotAppearance look = dotAppearance(c.state);
        EXPECT_EQ(look.color.rgba(), c.color) << int(c.state);
        EXPECT_EQ(look.pulsePeriod, c.period) << int(c.state);
        EXPECT_EQ(look.glows, c.glows) << int(c.state);
    }
}

TEST_F(HeaderViewTest, ThePulseSwingsBetween40And100PercentAndStopsAtFullWhenSteady) {
    HeaderView* header = showHeader();
    CoreStatusDot* dot = header->dot();
    // Initialisation comes first: a core that is disconnected before it gives `off`, which is
    // steady and has no pulse to measure.
    container.notifier(initProvider).setState(true);
    setCore(CoreStatus::disconnected);
    // The figures below belong to `error`, so the test stops here if the dot is in another state.
    ASSERT_EQ(dot->state(), DotState::error);
    EXPECT_TRUE(dot->isPulsing());
    EXPECT_EQ(dot->pulsePeriod(), 1000ms);

    // One way takes the period, then it comes back.
    qreal lowest = 1, highest = 0;
    // 40 steps of 50 ms make 2000 ms, which is one full swing at a period of 1000 ms: one way and
    // back.
    for (int step = 0; step < 40; ++step) {
        tick(50ms);
        lowest = std::min(lowest, dot->pulse());
        highest = std::max(highest, dot->pulse());
    }
    // Samples 50 ms apart can miss the exact turning points, hence the tolerance.
    EXPECT_NEAR(lowest, 0.4, 0.05);
    EXPECT_NEAR(highest, 1.0, 0.05);

    // A new period takes over without restarting the swing.
    const qreal before = dot->pulse();
    setCore(CoreStatus::connecting);
    EXPECT_EQ(dot->pulsePeriod(), 1200ms);
    EXPECT_NEAR(dot->pulse(), before, 1e-9);

    setCore(CoreStatus::connected);
    ASSERT_EQ(dot->state(), DotState::running);
    EXPECT_FALSE(dot->isPulsing());
    // Becoming steady puts the dot back to full strength instead of leaving it at the level the
    // swing had reached.
    EXPECT_DOUBLE_EQ(dot->pulse(), 1.0);
}

// The dot keeps a picture of each step of its pulse, what lies beneath it included: a change beneath it (a
// theme change repaints the page under it) or of its state shows at the next paint, not the kept picture.
TEST_F(HeaderViewTest, TheDotsKeptPicturesFollowWhatLiesBeneathItAndItsState) {
    HeaderView* header = showHeader();
    CoreStatusDot* dot = header->dot();
    container.notifier(initProvider).setState(true);
    setCore(CoreStatus::connected);
    ASSERT_EQ(dot->state(), DotState::running);
    // With this set, Qt fills the root with its palette's `Window` colour, which is how
    // `paintPage` changes what lies under the dot.
    root->setAutoFillBackground(true);
    const auto paintPage = [this](QRgb colour) {
        QPalette page = root->palette();
        page.setColor(QPalette::Window, QColor::fromRgba(colour));
        root->setPalette(page);
    };
    // The corner lies beyond the glow: the page; the middle is the dot.
    const QPoint corner = dot->mapTo(root.get(), QPoint(0, 0));
    const QPoint middle = dot->mapTo(root.get(), dot->rect().center() + QPoint(1, 1));
    // Each call renders the root and its children again, so it shows what the next paint would.
    const auto shown = [this](QPoint at) { return root->grab().toImage().pixel(at); };

    // `running` does not pulse, so both grabs are taken at the same pulse step. That makes a kept
    // picture the likeliest to be used again, and the second colour must show all the same.
    paintPage(0xFF102030);
    EXPECT_EQ(shown(corner), 0xFF102030u);
    const QRgb running = shown(middle);
    paintPage(0xFFF0E0D0);
    EXPECT_EQ(shown(corner), 0xFFF0E0D0u) << "the picture of the old page shows";

    // Here the page stays as it is and the state changes, so a different middle pixel comes from
    // the new state.
    setCore(CoreStatus::disconnected);
    ASSERT_EQ(dot->state(), DotState::error);
    EXPECT_NE(shown(middle), running) << "the picture of the old state shows";
    EXPECT_EQ(shown(corner), 0xFFF0E0D0u);
}

TEST_F(HeaderViewTest, TappingTheDotExplainsTheStateItShows) {
    HeaderView* header = showHeader();
    container.notifier(initProvider).setState(true);
    setProfile();
    // Three groups, so that the count in the message can be recognised.
    setGroups({group(QStringLiteral("A")), group(QStringLiteral("B")), group(QStringLiteral("C"))});
    setCore(CoreStatus::connected);
    ASSERT_EQ(header->dot()->state(), DotState::running);

    click(header->dot());
    // `first()` below needs an entry, and a second message for one tap would be wrong too.
    ASSERT_EQ(actions->messages.size(), 1);
    const auto& shown = actions->messages.first();
    EXPECT_EQ(shown.options.title, QStringLiteral("内核状态"));
    EXPECT_EQ(shown.options.confirmText, QStringLiteral("知道了"));
    EXPECT_FALSE(shown.options.cancelable);
    // The count stands on the second line. `value(1)` gives an empty string when there is no such
    // line, so a shorter text fails the comparison without an index error.
    EXPECT_EQ(shown.text.split(QLatin1Char('\n')).value(1), QStringLiteral("已加载 3 个节点分组。"));

    // The texts of the other states, with and without the core's error.
    struct Case {
        DotState state;
        std::optional<QString> error;
        const char* title;
        const char* text;
    };
    // For `warning` the core's error replaces the general advice; for `error` it follows the word
    // for the cause in place of "unknown". Each row passes 2 groups, yet the `warning` text still
    // speaks of 0 nodes.
    const Case cases[] = {
        {DotState::off, std::nullopt, "内核状态", "内核尚未启动。"},
        {DotState::connecting, std::nullopt, "内核状态", "⏳ 内核正在启动中，请稍候…"},
        {DotState::on, std::nullopt, "内核状态",
         "✅ 内核启动正常，运行中（VPN 已连接）。\n已加载 2 个节点分组。"},
        {DotState::warning, std::nullopt, "内核启动失败",
         "⚠️ 内核在运行，但解析到 0 "
         "个节点（配置解析失败）。\n\n订阅已拉取但配置未能被内核解析。请重试刷新订阅，或联系客服。"},
        {DotState::warning, QStringLiteral("yaml: line 3"), "内核启动失败",
         "⚠️ 内核在运行，但解析到 0 个节点（配置解析失败）。\n\nyaml: line 3"},
        {DotState::error, std::nullopt, "内核启动失败",
         "❌ 内核未运行 / 已崩溃。\n\n原因：未知。请尝试重启 App；若反复出现，请联系客服。"},
        {DotState::error, QStringLiteral("socket done"), "内核启动失败",
         "❌ 内核未运行 / 已崩溃。\n\n原因：socket done"},
    };
    for (const Case& c : cases) {
        const KernelStatusText text = kernelStatusText(c.state, 2, c.error);
        EXPECT_EQ(text.title, QString::fromUtf8(c.title));
        EXPECT_EQ(text.text, QString::fromUtf8(c.text));
    }
}

TEST_F(HeaderViewTest, TheVersionIsShownInCapitals) {
    EXPECT_EQ(HeaderView::versionLabel(QStringLiteral("1.2.3")), QStringLiteral("V1.2.3"));
    EXPECT_EQ(HeaderView::versionLabel(QStringLiteral("1.0.0-beta")), QStringLiteral("V1.0.0-BETA"));
    // The text is set before the header is built.
    actions->versionText = QStringLiteral("2.0.1-rc");
    EXPECT_EQ(showHeader()->versionText(), QStringLiteral("V2.0.1-RC"));
}

TEST_F(HeaderViewTest, RefreshKeepsTheSubscriptionShowsTheNoticeAndAsksForAnIpCheck) {
    HeaderView* header = showHeader();
    // The answer has to be in place before the click starts the refresh.
    actions->subscription = SubscriptionResponse{QStringLiteral("proxies: []"), 0};
    click(header->refreshButton());
    // The order counts as well as the calls: the subscription is kept before the IP check is asked
    // for. The extra parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(actions->events, (QStringList{"loading", "fetch", "keep", "checkIp"}));
    EXPECT_EQ(actions->kept, QStringList{QStringLiteral("proxies: []")});
    EXPECT_EQ(actions->notices, QStringList{QStringLiteral("订阅已刷新")});
    EXPECT_TRUE(actions->dialogs.isEmpty());
}

TEST_F(HeaderViewTest, ARefreshWithNothingToKeepFailsAndStillAsksForAnIpCheck) {
    HeaderView* header = showHeader();
    // Two ways of having nothing to keep, no response at all and a response without content, must
    // end in the same dialog.
    for (const std::optional<SubscriptionResponse>& answer :
         {std::optional<SubscriptionResponse>(),
          std::optional<SubscriptionResponse>(SubscriptionResponse{})}) {
        // Both rounds share one `actions`, so the first round's records are cleared to keep them
        // out of the second comparison.
        actions->events.clear();
        actions->dialogs.clear();
        actions->subscription = answer;
        click(header->refreshButton());
        EXPECT_EQ(actions->events, (QStringList{"loading", "fetch", "checkIp"}));
        EXPECT_EQ(actions->dialogs, QStringList{QStringLiteral("订阅内容为空，请稍后重试")});
        EXPECT_TRUE(actions->notices.isEmpty());
        // The button must have left its loading state, or the next round's click would do nothing.
        EXPECT_FALSE(header->refreshButton()->isLoading());
    }
}

TEST_F(HeaderViewTest, AnyProfileLoadTurnsTheRefreshIntoADisabledSpinner) {
    HeaderView* header = showHeader();
    HeaderRefreshButton* button = header->refreshButton();
    EXPECT_FALSE(button->isLoading());
    // Started elsewhere.
    container.notifier(loadingProvider(LoadingTag::profiles)).setState(true);
    EXPECT_TRUE(button->isLoading());
    EXPECT_FALSE(button->isEnabled());
    // A disabled button takes no click, so a second load cannot start while the first runs.
    click(button);
    EXPECT_TRUE(actions->events.isEmpty());
    container.notifier(loadingProvider(LoadingTag::profiles)).setState(false);
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(HeaderViewTest, AHeaderClosedDuringARefreshDoesNothingAfterIt) {
    HeaderView* header = showHeader();
    actions->subscription = SubscriptionResponse{QStringLiteral("proxies: []"), 0};
    // The gate holds the refresh open, so that the header can be destroyed in the middle of it.
    actions->loadingGate = Completer<void>();
    click(header->refreshButton());
    // This destroys the header with its root; `header` must not be used from here on.
    root.reset();
    flush();
    // The refresh resumes with its header gone. The subscription is kept, but neither the IP check
    // nor the notice follows.
    actions->loadingGate->complete();
    flush();
    EXPECT_EQ(actions->events, (QStringList{"loading", "fetch", "keep"}));
    EXPECT_TRUE(actions->notices.isEmpty());
}

} // namespace
} // namespace velyn::test
