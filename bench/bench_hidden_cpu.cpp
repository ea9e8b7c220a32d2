// What the program costs while its window is hidden and the proxy runs: the state changes every second (run
// time, traffic, a status line that switches with a transition, an expanding chevron), as the 1 s update
// task makes it. Once rendering has paused nothing may paint and no animation may tick; the goal is under
// 1 % of one core. The figure is the process's CPU time (getrusage) over a few seconds of the real event
// loop, beside the paints and animations counted in the same window; the first run of it, with the window
// shown, checks that the counters do count.

#include "bench_support.h"
#include "desktop_ui/main_window.h"
#include "ui_bench_support.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/entrance.h"
#include "widgets/motion/expand_icon.h"
#include "widgets/motion/render.h"
#include "widgets/motion/switcher_box.h"
#include "widgets/ui_clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>

namespace velyn {
namespace bench_hidden_cpu {

using namespace velyn::bench;

using namespace std::chrono_literals;

// The main window with a dashboard-like page whose state changes every second.
class HiddenDashboard {
public:
    HiddenDashboard() {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        m_runTime = new QLabel;
        m_traffic = new QLabel;
        m_status = new motion::FadeThroughBox;
        m_status->setChild(new QLabel(QStringLiteral("status 0")), QStringLiteral("0"));
        m_chevron = new motion::CommonExpandIcon;
        layout->addWidget(new motion::GrowthAnimation(m_runTime, 0ms));
        layout->addWidget(new motion::GrowthAnimation(m_traffic, 80ms));
        layout->addWidget(m_status);
        layout->addWidget(m_chevron);
        window.setCentralWidget(page);
        window.resize(680, 580);

        m_tick.setInterval(1s);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { update(); });
        m_tick.start();
    }

    // One second of the proxy's state: new labels, a new status (a switch with a transition), the chevron
    // turning.
    void update() {
        ++m_seconds;
        m_runTime->setText(QStringLiteral("run time %1 s").arg(m_seconds));
        m_traffic->setText(
            QStringLiteral("↑ %1 KB/s  ↓ %2 KB/s").arg(m_seconds * 3 % 97).arg(m_seconds * 7 % 389));
        m_status->setChild(new QLabel(QStringLiteral("status %1").arg(m_seconds)),
                           QString::number(m_seconds));
        m_chevron->setExpand(!m_chevron->expand());
        ++updates;
        // Whatever that started and still runs right after is an animation ticking.
        animationsLeftRunning += motion::AnimationController::runningCount();
    }

    MainWindow window;
    int updates = 0;
    int animationsLeftRunning = 0;

private:
    QTimer m_tick;
    QLabel* m_runTime;
    QLabel* m_traffic;
    motion::FadeThroughBox* m_status;
    motion::CommonExpandIcon* m_chevron;
    int m_seconds = 0;
};

struct Window {
    double cpuPercent;
    int paints;
    int updates;
    int animationsLeftRunning;
};

Window measure(HiddenDashboard& dashboard, std::chrono::milliseconds duration) {
    PaintCounter counter;
    const int updatesBefore = dashboard.updates;
    const int animationsBefore = dashboard.animationsLeftRunning;
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = processCpuSeconds();
    runEventLoopFor(duration);
    const double cpu = processCpuSeconds() - cpuBefore;
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    return {100.0 * cpu / seconds, counter.paints, dashboard.updates - updatesBefore,
            dashboard.animationsLeftRunning - animationsBefore};
}

void BM_HiddenWindowWhileTheProxyRuns(benchmark::State& state) {
    for (auto _ : state) {
        HiddenDashboard dashboard;
        dashboard.window.show();
        const Window shown = measure(dashboard, 1500ms);

        {
            // The pause comes 5 s after hiding; a manual clock moves past that wait, so that the run stays
            // short. Animations started until then finish on it too.
            ManualUiClock clock;
            dashboard.window.hide();
            clock.advance(Render::pauseDelay);
        }
        if (!render().isPaused())
            state.SkipWithError("rendering did not pause");
        const Window hidden = measure(dashboard, 3000ms);

        state.SetIterationTime(3.0);
        state.counters["shown_cpu_%"] = shown.cpuPercent;
        state.counters["shown_paints"] = shown.paints;
        state.counters["shown_animations_running"] = shown.animationsLeftRunning;
        state.counters["hidden_cpu_%"] = hidden.cpuPercent;
        state.counters["hidden_state_updates"] = hidden.updates;
        state.counters["hidden_paints"] = hidden.paints;
        state.counters["hidden_animations_running"] = hidden.animationsLeftRunning;
        if (hidden.paints != 0 || hidden.animationsLeftRunning != 0)
            state.SkipWithError("something painted or animated while hidden");
    }
}
BENCHMARK(BM_HiddenWindowWhileTheProxyRuns)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

VELYN_BENCH_MAIN(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return velyn::bench::runWithEventLoop<QApplication>(argc, argv);
}

} // namespace bench_hidden_cpu
} // namespace velyn
