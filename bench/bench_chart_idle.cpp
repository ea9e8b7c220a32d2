// The network-speed card's chart under its real load: a new traffic sample every second, 30 samples on
// screen, on the offscreen platform with the real clock and event loop. Prints the process's CPU share over
// the whole run and while idle between updates (from when the change has settled until the next sample),
// and how many times the chart painted while idle. The goal is under 2 % of one core while idle, with no
// paint at all; the run fails otherwise.

#include "widgets/charts/line_chart.h"
#include "ui_bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>


#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>

namespace bench_chart_idle {

using namespace velyn::bench;

using namespace velyn;
using namespace std::chrono_literals;

constexpr int kSamplesShown = 30;
constexpr auto kSampleInterval = 1000ms;
constexpr int kUpdatesPerPhase = 3;
constexpr double kIdleGoal = 0.02; // of one core

// The card's points: two zero points for a baseline, then one per sample, oldest first.
QList<chart::Point> cardPoints(const std::deque<double>& samples) {
    QList<chart::Point> points{{0, 0}, {1, 0}};
    for (size_t i = 0; i < samples.size(); ++i)
        points.append(chart::Point{static_cast<double>(i + 2), samples[i]});
    return points;
}

struct Figures {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double idleWallSeconds = 0;
    double idleCpuSeconds = 0;
    int idlePaints = 0;
    int paints = 0;
};

Figures runPhase(QApplication& app, std::chrono::milliseconds animation) {
    LineChart chart;
    chart.resize(360, 120);
    chart.setDuration(animation);
    PaintCounter counter(&chart);

    std::deque<double> samples;
    int sequence = 0;
    const auto nextSample = [&sequence] {
        ++sequence;
        return 40'000 + 30'000 * std::sin(sequence * 0.45) + 20'000 * std::sin(sequence * 1.3 + 1);
    };
    while (samples.size() < kSamplesShown)
        samples.push_back(nextSample());
    chart.setPoints(cardPoints(samples));
    chart.show();

    Figures figures;
    QElapsedTimer wall;
    double cpuAtStart = 0;
    double idleStartCpu = 0;
    qint64 idleStartWall = 0;
    int idleStartPaints = 0;
    bool idle = false;
    int updates = 0;

    // The change has settled well before this; from here until the next sample nothing should run.
    const auto idleBegins = [&] {
        idle = true;
        idleStartCpu = processCpuSeconds();
        idleStartWall = wall.nsecsElapsed();
        idleStartPaints = counter.paints;
    };
    const auto idleEnds = [&] {
        if (!idle)
            return;
        idle = false;
        figures.idleCpuSeconds += processCpuSeconds() - idleStartCpu;
        figures.idleWallSeconds += static_cast<double>(wall.nsecsElapsed() - idleStartWall) / 1e9;
        figures.idlePaints += counter.paints - idleStartPaints;
    };

    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sampler, &QTimer::timeout, &app, [&] {
        idleEnds();
        samples.pop_front();
        samples.push_back(nextSample());
        chart.setPoints(cardPoints(samples));
        if (++updates == kUpdatesPerPhase) {
            sampler.stop();
            QTimer::singleShot(animation + 200ms, &app, [&] {
                figures.wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
                figures.cpuSeconds = processCpuSeconds() - cpuAtStart;
                figures.paints = counter.paints;
                app.quit();
            });
            return;
        }
        QTimer::singleShot(animation + 200ms, &app, idleBegins);
    });

    // Let the first show, paint and change pass before measuring.
    QTimer::singleShot(animation + 300ms, &app, [&] {
        wall.start();
        cpuAtStart = processCpuSeconds();
        counter.paints = 0;
        idleBegins();
        sampler.start(kSampleInterval);
    });
    app.exec();
    return figures;
}

void print(const char* name, const Figures& f) {
    std::printf("%-34s  CPU %5.2f %% of one core over %.1f s (%d paints); idle between updates %5.2f %% "
                "over %.1f s, %d paints while idle\n",
                name, 100 * f.cpuSeconds / f.wallSeconds, f.wallSeconds, f.paints,
                100 * f.idleCpuSeconds / f.idleWallSeconds, f.idleWallSeconds, f.idlePaints);
}

VELYN_BENCH_MAIN(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("Line chart, %d samples shown, a new sample every %lld ms, %d updates per run (goal: idle "
                "under 2 %%)\n",
                kSamplesShown, static_cast<long long>(kSampleInterval.count()), kUpdatesPerPhase);
    const Figures still = runPhase(app, 0ms);
    print("no animation (network-speed card)", still);
    const Figures animated = runPhase(app, 300ms);
    print("300 ms change animation", animated);
    // A chart that keeps drawing while nothing changes fails the run.
    const auto idleShare = [](const Figures& f) { return f.idleCpuSeconds / f.idleWallSeconds; };
    return idleShare(still) < kIdleGoal && idleShare(animated) < kIdleGoal && still.idlePaints == 0 &&
                   animated.idlePaints == 0
               ? 0
               : 1;
}

} // namespace bench_chart_idle
