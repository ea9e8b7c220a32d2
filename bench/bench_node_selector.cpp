// The node selector with 5,000 nodes in 100 groups, offscreen: opening it up to its first painted frame,
// scrolling the list (each step painted in full), and a latency test of every node whose results arrive in
// bursts (each burst's state changes, the list's update and the painted frame together). Frames are timed
// in the main thread's CPU time, so that other work on a shared machine does not count against them.

#include "bench_support.h"
#include "common/completer.h"
#include "common/detached.h"
#include "l10n/app_localizations.h"
#include "models/config.h"
#include "models/profile.h"
#include "proxies/node_grid_view.h"
#include "proxies/node_selector_services.h"
#include "proxies/node_selector_view.h"
#include "services/quick_connect.h"
#include "state/app_state_providers.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "still_services.h"
#include "widgets/overlay_host.h"
#include "widgets/ui_clock.h"

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace bench_node_selector {

using namespace velyn;

const QString kTestUrl = QStringLiteral("https://www.gstatic.com/generate_204");
constexpr int kGroups = 100;
constexpr int kPerGroup = 50;

QString nodeName(int i) {
    return QStringLiteral("🇭🇰 Hong Kong %1 | 专线").arg(i);
}

QList<Group> manyGroups() {
    QList<Group> groups;
    for (int g = 0; g < kGroups; ++g) {
        Group group;
        group.name = QStringLiteral("Group %1").arg(g);
        group.type = g % 5 == 0 ? GroupType::URLTest : GroupType::Selector;
        for (int n = 0; n < kPerGroup; ++n)
            group.all.append(Proxy{nodeName(g * kPerGroup + n), QStringLiteral("Trojan"), std::nullopt});
        group.now = group.all[2].name;
        groups.append(group);
    }
    return groups;
}

// The selector's services over a container of their own; the latency test the sheet starts stays running
// until the services go, so that the tiles show as being tested.
class BenchServices final : public screenshots::QuietNodeSelectorServices {
public:
    BenchServices()
        : QuietNodeSelectorServices(startConfig(), true) {
        Profile profile;
        profile.id = 1;
        profile.selectedMap.insert(QStringLiteral("Group 0"), nodeName(3));
        container.notifier(profilesProvider).setState({profile});
        container.notifier(groupsProvider).setState(manyGroups());
    }

private:
    static Config startConfig() {
        Config config;
        config.currentProfileId = 1;
        config.appSettingProps.testUrl = kTestUrl;
        return config;
    }
};

void deliverPosted() {
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A window of the narrow (420 × 860) or the wide (1100 × 760) layout with the overlay over it.
struct Window {
    explicit Window(bool wide) {
        motion::setEnabled(false);
        view.resize(wide ? QSize(1100, 760) : QSize(420, 860));
        host = new OverlayHost(view);
        view.show();
        deliverPosted();
    }
    ~Window() {
        while (OverlayLayer* top = host->topLayer())
            delete top;
        deliverPosted();
        motion::setEnabled(true);
    }

    NodeSelectorView* open() {
        runDetached(showNodeSelector(view, services), QStringLiteral("bench node selector"));
        return view.findChild<NodeSelectorView*>();
    }
    void paintTopLayer() {
        frame.fill(Qt::transparent);
        host->topLayer()->render(&frame);
    }

    BenchServices services;
    QWidget view;
    OverlayHost* host = nullptr;
    QPixmap frame{1100, 860};
};

void reportFrames(benchmark::State& state, const std::vector<double>& frames) {
    if (frames.empty())
        return;
    const double worst = *std::max_element(frames.begin(), frames.end());
    double sum = 0;
    for (double f : frames)
        sum += f;
    state.counters["frames"] = double(frames.size());
    state.counters["worst_ms"] = worst;
    state.counters["mean_ms"] = sum / double(frames.size());
}

// From the request to the first painted frame, with the work the sheet queues on showing (the scroll
// position put back, the refresh and the start of the latency test) done.
void BM_OpenToFirstFrame(benchmark::State& state) {
    Window window(state.range(0) != 0);
    for (auto _ : state) {
        NodeSelectorView* selector = window.open();
        deliverPosted();
        window.paintTopLayer();
        benchmark::DoNotOptimize(selector);
        state.PauseTiming();
        delete window.host->topLayer();
        deliverPosted();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToFirstFrame)->Arg(0)->Arg(1)->ArgName("wide")->Unit(benchmark::kMillisecond);

// Scrolls from the top to the bottom of the list in steps of 96 px; every step paints the list in full.
void BM_ScrollFrames(benchmark::State& state) {
    Window window(state.range(0) != 0);
    NodeSelectorView* selector = window.open();
    deliverPosted();
    NodeGridView* list = selector->list();
    QScrollBar* bar = list->verticalScrollBar();
    QPixmap frame(list->viewport()->size());
    std::vector<double> frames;
    int offset = 0;
    for (auto _ : state) {
        const double start = bench::cpuSeconds();
        offset = offset >= bar->maximum() ? 0 : std::min(bar->maximum(), offset + 96);
        bar->setValue(offset);
        list->viewport()->render(&frame);
        frames.push_back((bench::cpuSeconds() - start) * 1e3);
    }
    state.counters["list_px"] = double(bar->maximum());
    reportFrames(state, frames);
}
BENCHMARK(BM_ScrollFrames)->Arg(0)->Arg(1)->ArgName("wide")->Unit(benchmark::kMicrosecond);

// A latency test of all 5,000 nodes as the program runs it: every node is first marked as being tested (0),
// 50 marks to a turn of the event loop as the test starts them, then the results arrive in bursts of
// `range(1)`. One frame is a turn's state changes, the list's update and the painting of what is in view.
void BM_LatencyBurstFrames(benchmark::State& state) {
    constexpr int kStartSlice = 50;
    std::vector<double> frames;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> delay(-200, 1600);
    const int burst = int(state.range(1));
    double viewWorst = 0;
    for (auto _ : state) {
        Window window(state.range(0) != 0);
        NodeSelectorView* selector = window.open();
        deliverPosted();
        NodeGridView* list = selector->list();
        QPixmap frame(list->viewport()->size());
        DelayDataSource& delays = window.services.ref().notifier(delayDataSourceProvider);
        const int total = kGroups * kPerGroup;
        const auto turn = [&](int from, int count, const std::function<qint64()>& value) {
            const double begin = bench::cpuSeconds();
            for (int i = from; i < std::min(total, from + count); ++i)
                delays.setDelay(Delay{nodeName(i), kTestUrl, value()});
            const double stored = bench::cpuSeconds();
            deliverPosted();
            list->viewport()->render(&frame);
            const double painted = bench::cpuSeconds();
            frames.push_back((painted - begin) * 1e3);
            // The selector's own share: the list's update and the painting, without the state's storing.
            viewWorst = std::max(viewWorst, (painted - stored) * 1e3);
        };
        for (int start = 0; start < total; start += kStartSlice)
            turn(start, kStartSlice, [] { return qint64(0); });
        for (int start = 0; start < total; start += burst)
            turn(start, burst, [&] {
                const int value = delay(random);
                return qint64(value < 0 ? -1 : value);
            });
    }
    reportFrames(state, frames);
    state.counters["view_worst_ms"] = viewWorst;
}
BENCHMARK(BM_LatencyBurstFrames)
    ->Args({0, 50})
    ->Args({0, 100})
    ->Args({1, 100})
    ->Args({0, 250})
    ->Args({0, 500})
    ->ArgNames({"wide", "burst"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

VELYN_BENCH_MAIN(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return velyn::bench::runWithEventLoop<QApplication>(argc, argv, [] {
        velyn::AppLocalizations::load(velyn::MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    });
}

} // namespace bench_node_selector
