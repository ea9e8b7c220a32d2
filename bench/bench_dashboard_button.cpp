// The whole dashboard in the main window, with the connect button in each of its phases, while the proxy's
// state changes once a second as the controller's update task makes it: the program's CPU share over a few
// seconds of the real event loop (every thread, the raster painter's helpers included), and the paints in
// that time. The connect button's ripples run in the connecting, testing and connected phases; they must
// stay cheap. Goals: connected with the window shown at most 1.5 % of one core and 60 paints a second, idle
// (nothing moves) at most 0.3 %; hidden under 0.5 %. The paints are also counted by widget class, to show
// which widgets a frame repaints.
//
// Off screen by default; QT_QPA_PLATFORM=xcb on a display measures it in a real window.

#include "dashboard/connection_button.h"
#include "dashboard/dashboard_view.h"
#include "desktop_ui/main_window.h"
#include "l10n/app_localizations.h"
#include "models/profile.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/network_detection.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "still_dashboard.h"
#include "theme/theme_manager.h"
#include "ui_bench_support.h"
#include "widgets/motion/decoration_ticker.h"
#include "widgets/motion/render.h"
#include "widgets/ui_clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace velyn {
namespace bench_dashboard_button {

using namespace velyn::bench;
using namespace velyn::screenshots;
using namespace std::chrono_literals;

constexpr auto kSettle = 1500ms; // the column's entrance and the button's first transitions
constexpr auto kMeasured = 4000ms;
constexpr double kShownGoal = 1.5;
constexpr double kIdleGoal = 0.3;
constexpr double kPaintsPerSecondGoal = 60;
constexpr double kHiddenGoal = 0.5;

Group nodeGroup(const QString& name, const QString& now) {
    Group group;
    group.name = name;
    group.type = GroupType::Selector;
    group.now = now;
    group.all << Proxy{now, QStringLiteral("Shadowsocks"), std::nullopt};
    return group;
}

// The dashboard on a signed-in account with its one profile, in the main window of the narrow layout.
class Dashboard {
public:
    Dashboard() {
        AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
        ProviderContainer& ref = container;
        Profile profile;
        profile.id = 1;
        profile.label = QStringLiteral("Velyn");
        profile.url = QStringLiteral("https://sub.example.com/s");
        profile.lastUpdateDate = QDateTime::currentDateTime().addSecs(-3 * 3600);
        profile.selectedMap =
            OrderedMap<QString, QString>{{QStringLiteral("Proxy"), QStringLiteral("Tokyo 02")}};
        ref.notifier(profilesProvider).setState({profile});
        ref.notifier(currentProfileIdProvider).setState(std::optional<qint64>(1));
        ref.notifier(groupsProvider)
            .setState({nodeGroup(QStringLiteral("Proxy"), QStringLiteral("Tokyo 02"))});
        ref.notifier(initProvider).setState(true);
        ref.notifier(coreStatusProvider).setState(CoreStatus::connected);
        ref.notifier(networkDetectionProvider).setState(NetworkDetectionState{false, std::nullopt});

        view = makeStillDashboard(actions);
        window.setCentralWidget(view);
        window.resize(420, 860);
        window.show();

        m_tick.setInterval(1s);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { second(); });
        m_tick.start();
    }
    ~Dashboard() {
        // The view goes before the state it watches.
        delete window.takeCentralWidget();
    }

    // One second of the proxy's state as the update task reports it, while the proxy runs.
    void second() {
        if (!container.read(isStartProvider))
            return;
        ++m_seconds;
        container.notifier(runTimeProvider).setState(std::optional<qint64>(m_seconds * 1000));
        container.notifier(totalTrafficProvider).setState(Traffic{m_seconds * 48'000, m_seconds * 910'000});
    }

    void start() { container.notifier(runTimeProvider).setState(std::optional<qint64>(m_seconds * 1000)); }

    ConnectionButton& button() const { return *view->connectButton(); }

    ProviderContainer container{stillDashboardOverrides()};
    std::shared_ptr<StillDashboardActions> actions = std::make_shared<StillDashboardActions>(container);
    MainWindow window;
    TavoDashboardView* view = nullptr;

private:
    QTimer m_tick;
    qint64 m_seconds = 1;
};

enum Phase { idle, connecting, testing, connected, failed };

const char* phaseName(int phase) {
    static const char* names[] = {"idle", "connecting", "testing", "connected", "failed"};
    return names[phase];
}

ConnectPhase expected(int phase) {
    static const ConnectPhase phases[] = {ConnectPhase::idle, ConnectPhase::connecting, ConnectPhase::testing,
                                          ConnectPhase::connected, ConnectPhase::failed};
    return phases[phase];
}

void arrange(Dashboard& dashboard, int phase) {
    ProviderContainer& ref = dashboard.container;
    switch (phase) {
    case idle:
        break;
    case connecting:
        ref.notifier(coreStatusProvider).setState(CoreStatus::connecting);
        break;
    case testing:
        dashboard.start();
        ref.notifier(networkDetectionProvider).setState(NetworkDetectionState{true, std::nullopt});
        break;
    case connected:
        dashboard.start();
        ref.notifier(networkDetectionProvider)
            .setState(
                NetworkDetectionState{false, IpInfo{QStringLiteral("203.0.113.7"), QStringLiteral("JP")}});
        break;
    case failed: {
        // The core connects again while the proxy runs and no address is found: the first check fails.
        ManualUiClock clock;
        dashboard.start();
        ref.notifier(coreStatusProvider).setState(CoreStatus::connecting);
        ref.notifier(coreStatusProvider).setState(CoreStatus::connected);
        clock.advance(ConnectionButton::kFirstCheck + 100ms);
        break;
    }
    }
}

struct Share {
    double percent = 0;
    int paints = 0;
    std::string byClass; // the paints by widget class
};

Share measure(std::chrono::milliseconds duration) {
    PaintCounter counter;
    QElapsedTimer wall;
    wall.start();
    const double before = processCpuSeconds();
    runEventLoopFor(duration);
    const double cpu = processCpuSeconds() - before;
    return {100.0 * cpu / (double(wall.nsecsElapsed()) / 1e9), counter.paints, counter.summary()};
}

void BM_DashboardWithTheButton(benchmark::State& state) {
    const int phase = int(state.range(0));
    state.SetLabel(phaseName(phase));
    Share shown;
    for (auto _ : state) {
        Dashboard dashboard;
        arrange(dashboard, phase);
        runEventLoopFor(kSettle);
        if (dashboard.button().phase() != expected(phase)) {
            state.SkipWithError("the button is not in the phase measured");
            break;
        }
        shown = measure(kMeasured);
        state.SetIterationTime(double(kMeasured.count()) / 1000);
    }
    state.counters["cpu_%"] = shown.percent;
    state.counters["paints"] = shown.paints;
    const double seconds = double(kMeasured.count()) / 1000;
    std::printf("dashboard %s, window shown: %.2f %% of one core, %d paints in %.1f s (%.0f a second)\n",
                phaseName(phase), shown.percent, shown.paints, seconds, shown.paints / seconds);
    if (phase == connected)
        std::printf("  goals: <= %.1f %%: %s; <= %.0f paints a second: %s\n", kShownGoal,
                    shown.percent <= kShownGoal ? "met" : "MISSED", kPaintsPerSecondGoal,
                    shown.paints / seconds <= kPaintsPerSecondGoal ? "met" : "MISSED");
    if (phase == idle)
        std::printf("  goal: <= %.1f %%: %s\n", kIdleGoal, shown.percent <= kIdleGoal ? "met" : "MISSED");
    std::printf("  paints by class: %s\n", shown.byClass.c_str());
}
BENCHMARK(BM_DashboardWithTheButton)
    ->DenseRange(idle, failed)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Connected, then the window hidden: once painting has paused, nothing paints and the ripples stand still.
void BM_DashboardConnectedHidden(benchmark::State& state) {
    Share hidden;
    for (auto _ : state) {
        Dashboard dashboard;
        arrange(dashboard, connected);
        runEventLoopFor(kSettle);
        {
            // The pause comes 5 s after hiding; a manual clock moves past that wait.
            ManualUiClock clock;
            dashboard.window.hide();
            clock.advance(Render::pauseDelay);
        }
        if (!render().isPaused()) {
            state.SkipWithError("rendering did not pause");
            break;
        }
        hidden = measure(kMeasured);
        state.SetIterationTime(double(kMeasured.count()) / 1000);
        dashboard.window.show();
    }
    state.counters["cpu_%"] = hidden.percent;
    state.counters["paints"] = hidden.paints;
    std::printf("dashboard connected, window hidden: %.2f %% of one core, %d paints (goal < 0.5 %%: %s)\n",
                hidden.percent, hidden.paints, hidden.percent < kHiddenGoal ? "met" : "MISSED");
}
BENCHMARK(BM_DashboardConnectedHidden)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The work of one second of the connected dashboard alone: its frames of the decorations' clock (the
// ripples and the dot's pulse) and the second's new figures on the cards, on a manual clock and painted
// as the window would, without the event loop's waits and wake-ups. The real loop's share above depends
// on what else the machine runs; this figure barely does, so it tells which of two builds paints less.
// `ms_a_second` / 10 is the share of one core that painting takes.
void BM_ConnectedSecondOfPainting(benchmark::State& state) {
    ManualUiClock clock;
    Dashboard dashboard;
    arrange(dashboard, connected);
    const auto frame = [&clock] {
        clock.advance(motion::DecorationTicker::kFrame);
        QApplication::processEvents();
    };
    // The entrance, and a whole turn of the ripples: every picture the frames keep is there.
    for (auto settled = kSettle + 3200ms; settled > 0ms; settled -= motion::DecorationTicker::kFrame)
        frame();
    if (dashboard.button().phase() != ConnectPhase::connected) {
        state.SkipWithError("the button is not connected");
        return;
    }
    PaintCounter counter;
    const double before = processCpuSeconds();
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i)
            frame();
        dashboard.second();
        QApplication::processEvents();
    }
    const double seconds = double(state.iterations());
    state.counters["ms_a_second"] = 1000 * (processCpuSeconds() - before) / seconds;
    state.counters["paints_a_second"] = counter.paints / seconds;
}
BENCHMARK(BM_ConnectedSecondOfPainting)->Iterations(100)->Repetitions(5)->ReportAggregatesOnly(true);

VELYN_BENCH_MAIN(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return velyn::bench::runWithEventLoop<QApplication>(
        argc, argv, [] { velyn::ThemeManager::instance().setTheme(velyn::TavoTheme::dark()); });
}

} // namespace bench_dashboard_button
} // namespace velyn
