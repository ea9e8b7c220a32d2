// The dashboard's live cards under their real load, on the offscreen platform with the real event loop:
// - one traffic sample reaching the speed card (state change, text, chart points and the paint that
//   follows), with the paints of the card and of the other cards per sample: the speed card repaints alone;
// - one change of the run's totals reaching the traffic card and its paint;
// - one memory measurement of the memory card (the process's own size; no core connected);
// - the whole set of ten cards shown and left alone for 3 s while the memory card polls every 2 s: the
//   process's CPU share (goal under 2 % of one core).

#include "common/process_memory.h"
#include "figures/address_cards.h"
#include "figures/figure_services.h"
#include "figures/memory_info.h"
#include "figures/traffic_cards.h"
#include "l10n/app_localizations.h"
#include "models/clash_config.h"
#include "quick/outbound_mode_cards.h"
#include "quick/quick_option_cards.h"
#include "quick/quick_services.h"
#include "state/app_state_providers.h"
#include "state/network_detection.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "theme/theme_manager.h"
#include "ui_bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace bench_figure_cards {

using namespace velyn;
using namespace velyn::bench;
using namespace std::chrono_literals;

// The cards' services over a state container of their own; memory from the real process, no core.
class BenchServices final : public QuickCardServices, public FigureCardServices {
public:
    BenchServices()
        : container({trafficsProvider.overrideWithValue(FixedList<Traffic>(30))})
        , keep(container.listen(configProvider, [](const Config&, const Config&) {})) {}

    ProviderContainer& ref() override { return container; }
    QCoro::Task<void> changeMode(Mode) override { co_return; }
    Notifier<qint64>& memoryFigure() override { return figure; }
    QCoro::Task<std::optional<qint64>> processMemory() override { co_return residentMemoryBytes(); }
    QCoro::Task<std::optional<qint64>> coreMemory() override { co_return std::nullopt; }
    QCoro::Task<void> requestGc() override { co_return; }
    QCoro::Task<std::optional<bool>> showMessage(QString, MessageOptions) override { co_return true; }

    ProviderContainer container;
    Subscription keep;
    Notifier<qint64> figure{0};
};

// The ten cards in a dashboard grid of four columns.
struct Dashboard {
    BenchServices services;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    NetworkSpeed* speed = nullptr;
    TrafficUsage* traffic = nullptr;
    MemoryInfo* memory = nullptr;

    Dashboard() {
        auto* grid = new QGridLayout(window.get());
        grid->setSpacing(14);
        speed = new NetworkSpeed(services);
        traffic = new TrafficUsage(services);
        memory = new MemoryInfo(services);
        grid->addWidget(speed, 0, 0, 2, 2);
        grid->addWidget(traffic, 0, 2, 2, 2);
        grid->addWidget(new TUNButton(services), 2, 0);
        grid->addWidget(new SystemProxyButton(services), 2, 1);
        grid->addWidget(new VpnButton(services), 2, 2);
        grid->addWidget(memory, 2, 3);
        grid->addWidget(new OutboundMode(services), 3, 0, 2, 1);
        grid->addWidget(new OutboundModeV2(services), 3, 1, 1, 2);
        grid->addWidget(new IntranetIP(services), 3, 3);
        grid->addWidget(new PublicIP(services), 4, 1, 1, 2);
        // Addresses known: no loading indicator turns.
        services.container.notifier(localIpProvider).setState(QStringLiteral("192.168.1.20"));
        services.container.notifier(networkDetectionProvider)
            .setState(NetworkDetectionState{false, IpInfo{QStringLiteral("203.0.113.7"), QStringLiteral("jp")}});
        window->resize(1100, 760);
        window->show();
        runEventLoopFor(300ms);
    }
    ~Dashboard() { window.reset(); }
};

Traffic sampleAt(int i) {
    return Traffic{qint64(40'000 + 30'000 * std::sin(i * 0.45)), qint64(900'000 + 600'000 * std::sin(i * 1.3))};
}

void BM_SpeedCardSample(benchmark::State& state) {
    Dashboard dashboard;
    PaintCounter all;
    PaintCounter speed(dashboard.speed);
    int i = 0;
    for (auto _ : state) {
        dashboard.services.container.notifier(trafficsProvider).addTraffic(sampleAt(++i));
        // The update request reaches the backing store: the card paints.
        QCoreApplication::processEvents();
    }
    state.counters["paints_per_sample"] = benchmark::Counter(double(all.paints) / double(state.iterations()));
    state.counters["speed_card_paints_per_sample"] =
        benchmark::Counter(double(speed.paints) / double(state.iterations()));
}
BENCHMARK(BM_SpeedCardSample)->Unit(benchmark::kMicrosecond);

void BM_TrafficCardTotals(benchmark::State& state) {
    Dashboard dashboard;
    int i = 0;
    for (auto _ : state) {
        ++i;
        dashboard.services.container.notifier(totalTrafficProvider).setState(Traffic{i * 1536LL, i * 1'048'576LL});
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_TrafficCardTotals)->Unit(benchmark::kMicrosecond);

void BM_MemoryMeasurement(benchmark::State& state) {
    Dashboard dashboard;
    for (auto _ : state) {
        QCoro::Task<void> measuring = dashboard.memory->updateMemory();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(dashboard.services.figure.state());
    }
}
BENCHMARK(BM_MemoryMeasurement)->Unit(benchmark::kMicrosecond);

// One run of 3 s of real time; the counter is the CPU share of one core.
void BM_DashboardIdle(benchmark::State& state) {
    Dashboard dashboard;
    double share = 0;
    int paints = 0;
    for (auto _ : state) {
        PaintCounter counter;
        QElapsedTimer wall;
        wall.start();
        const double before = processCpuSeconds();
        runEventLoopFor(3s);
        share = (processCpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9);
        paints = counter.paints;
    }
    state.counters["cpu_percent_of_one_core"] = benchmark::Counter(100 * share);
    state.counters["paints_in_3s"] = benchmark::Counter(paints);
    if (share >= 0.02)
        state.SkipWithError("the idle dashboard takes 2 % of a core or more");
}
BENCHMARK(BM_DashboardIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

VELYN_BENCH_MAIN(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runWithEventLoop<QApplication>(argc, argv, [] {
        AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
        ThemeManager::instance().setTheme(TavoTheme::light());
    });
}

} // namespace bench_figure_cards
