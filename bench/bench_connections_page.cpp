// The connections page with 2,000 open connections refreshed once a second: the CPU time of one refresh,
// from the core's reply to the repainted page (model update with only the changed rows reported, the
// filter, the view's layout and paint), offscreen at the narrow window size. At one refresh a second, the
// share of one core is the refresh's CPU milliseconds divided by 10. End to end, the same page polls the
// stand-in core with 200, 2,000 and 20,000 connections: the command, the transport and the decoding
// included.

#include "ui_bench_support.h"

#include "common/fixed_list.h"
#include "connections/connections_view.h"
#include "connections/tracker_services.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "l10n/app_localizations.h"
#include "models/app_state.h"
#include "state/app_state_providers.h"
#include "state/state_container.h"
#include "widgets/ui_clock.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace bench_connections_page {

using namespace velyn;

constexpr int kConnections = 2000;

QList<TrackerInfo> connections(int round, int changedEvery) {
    QList<TrackerInfo> list;
    list.reserve(kConnections);
    const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
    for (int i = 0; i < kConnections; ++i) {
        TrackerInfo info;
        // A few connections close and new ones open every round.
        info.id = i < 20 ? QStringLiteral("new-%1-%2").arg(round).arg(i) : QStringLiteral("conn-%1").arg(i);
        info.start = start;
        info.metadata.network = QStringLiteral("tcp");
        info.metadata.host = QStringLiteral("host-%1.example.com").arg(i);
        info.metadata.destinationIP = QStringLiteral("93.184.%1.%2").arg(i / 250).arg(i % 250);
        info.metadata.destinationPort = QStringLiteral("443");
        info.metadata.process = QStringLiteral("Safari");
        info.metadata.uid = 501;
        info.chains = {QStringLiteral("HK %1").arg(i % 7), QStringLiteral("Proxy")};
        info.rule = QStringLiteral("RuleSet");
        const bool changed = changedEvery > 0 && i % changedEvery == 0;
        info.upload = 1000 + i + (changed ? round * 512 : 0);
        info.download = 50000 + i * 3 + (changed ? round * 4096 : 0);
        list << info;
    }
    return list;
}

class BenchServices final : public TrackerServices {
public:
    ProviderContainer& ref() override { return container; }
    QCoro::Task<QList<TrackerInfo>> getConnections() override {
        QList<TrackerInfo> answer = next;
        co_return answer;
    }
    QCoro::Task<void> closeConnection(QString) override { co_return; }
    QCoro::Task<void> closeConnections() override { co_return; }

    ProviderContainer container;
    QList<TrackerInfo> next;
};

// One refresh a round; `changedEvery`: every n-th connection's traffic moved (1: all of them).
void runRefresh(benchmark::State& state, int changedEvery) {
    ManualUiClock clock;
    BenchServices services;
    QWidget root;
    auto* view = new ConnectionsView(services);
    bench::fillRoot(root, view);
    services.next = connections(0, changedEvery);
    root.show();
    clock.advance(std::chrono::milliseconds(0));
    QApplication::processEvents();
    auto paints = std::make_unique<bench::PaintCounter>(view->listView()->viewport());
    int round = 1;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        services.next = connections(round++, changedEvery);
        state.ResumeTiming();
        const double before = bench::processCpuSeconds();
        // The poll's next fetch, then the frame it causes.
        clock.advance(ConnectionsView::kInterval);
        QApplication::processEvents();
        cpu += bench::processCpuSeconds() - before;
    }
    const double perRefreshMs = cpu * 1000.0 / double(state.iterations());
    state.counters["cpu_ms_per_refresh"] = perRefreshMs;
    state.counters["core_share_pct_at_1Hz"] = perRefreshMs / 10.0;
    state.counters["paints_per_refresh"] = double(paints->paints) / double(state.iterations());
    state.counters["rows"] = view->model()->rowCount();
    paints.reset();
    delete view;
    QApplication::processEvents();
}

void BM_ConnectionsRefreshAllChanged(benchmark::State& state) {
    runRefresh(state, 1);
}
BENCHMARK(BM_ConnectionsRefreshAllChanged)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_ConnectionsRefreshTenthChanged(benchmark::State& state) {
    runRefresh(state, 10);
}
BENCHMARK(BM_ConnectionsRefreshTenthChanged)->Unit(benchmark::kMillisecond)->Iterations(60);

// The core's reply text of 2,000 connections read into records (in the program this comes before the
// model update, on a worker for a list this long).
void BM_ConnectionsReplyDecode(benchmark::State& state) {
    Json list = Json::array();
    for (const TrackerInfo& info : connections(0, 1))
        list.push_back(toJson(info));
    const QString text = QString::fromStdString(Json{{"connections", list}}.dump());
    for (auto _ : state) {
        bool done = false;
        QList<TrackerInfo> decoded;
        auto run = [](QString text, QList<TrackerInfo>& out, bool& done) -> QCoro::Task<void> {
            QCoro::Task<QList<TrackerInfo>> decoding = decodeConnections(std::move(text));
            out = co_await std::move(decoding);
            done = true;
        };
        QCoro::Task<void> task = run(text, decoded, done);
        bench::spinUntil([&] { return done; }, std::chrono::seconds(10));
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_ConnectionsReplyDecode)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// ---- End to end, through the stand-in core ---------------------------------------------------------------

// The page's services over the real core bridge: the "getConnections" command, its transport and the
// decoding of the reply, as the program's services reach them through the controller.
class CoreTrackerServices final : public TrackerServices {
public:
    explicit CoreTrackerServices(CoreController& core)
        : m_core(core) {}
    ProviderContainer& ref() override { return container; }
    QCoro::Task<QList<TrackerInfo>> getConnections() override {
        QList<TrackerInfo> connections = co_await m_core.getConnections();
        ++fetched;
        co_return connections;
    }
    QCoro::Task<void> closeConnection(QString) override { co_return; }
    QCoro::Task<void> closeConnections() override { co_return; }

    ProviderContainer container;
    int fetched = 0;

private:
    CoreController& m_core;
};

// The stand-in's mean time for its last `answers` "getConnections" answers, from its timings file.
double standInAnswerMs(const QString& timingsPath, int answers) {
    QFile file(timingsPath);
    if (answers <= 0 || !file.open(QIODevice::ReadOnly))
        return 0;
    std::vector<double> ms;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const Json entry = parseJson(std::string_view(line.constData(), std::size_t(line.size())));
        if (entry.value("method", "") == "getConnections")
            ms.push_back(entry.value("us", 0.0) / 1000.0);
    }
    const std::size_t taken = std::min(ms.size(), std::size_t(answers));
    double sum = 0;
    for (std::size_t i = ms.size() - taken; i < ms.size(); ++i)
        sum += ms[i];
    return taken == 0 ? 0 : sum / double(taken);
}

// The page on its own one-second poll against the stand-in core holding `range(0)` connections (a tenth
// of which move traffic between polls, as busy connections do). One refresh is the poll's fetch, the
// reply's transport and decoding, the model update and the repainted page; its CPU is taken for the main
// thread and for the whole process (the decoding workers included; the stand-in is a process of its own).
// At one refresh a second, a refresh's CPU milliseconds divided by 10 is the share of one core in percent.
// "refresh_ms" is the wall time from the poll's start to the repainted page: it must stay well under the
// interval, or the refreshes fall behind. "stand_in_ms_per_refresh" is the part of it the stand-in spent
// answering (from the command read to the reply handed to its socket): a real core's share, not the
// program's.
void BM_ConnectionsEndToEnd(benchmark::State& state) {
    const int count = int(state.range(0));
    QTemporaryDir timingsDir;
    const QString timingsPath = timingsDir.filePath(QStringLiteral("timings.jsonl"));
    const QByteArray scenario = QByteArray::fromStdString(
        Json{{"extraConnections", count}, {"fixed", true}, {"timings", timingsPath.toStdString()}}.dump());
    bench::StandInCore core(scenario);
    if (!core.failure().isEmpty()) {
        state.SkipWithError(core.failure().toStdString().c_str());
        return;
    }
    CoreController controller(core.service(), CoreFiles{});
    ManualUiClock clock;
    CoreTrackerServices services(controller);
    QWidget root;
    auto* view = new ConnectionsView(services);
    bench::fillRoot(root, view);
    root.show();
    clock.advance(std::chrono::milliseconds(0));
    bench::spinUntil([&] { return services.fetched >= 1; }, std::chrono::seconds(30));
    QApplication::processEvents();

    double mainCpu = 0;
    double processCpu = 0;
    const qsizetype entriesReadBefore = controller.connectionEntriesRead();
    double worstRefreshMs = 0;
    double refreshMs = 0;
    for (auto _ : state) {
        const int before = services.fetched;
        const double mainStart = bench::cpuSeconds();
        const double processStart = bench::processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        clock.advance(ConnectionsView::kInterval);
        bench::spinUntil([&] { return services.fetched > before; }, std::chrono::seconds(30));
        QApplication::processEvents();
        const double ms = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        refreshMs += ms;
        worstRefreshMs = std::max(worstRefreshMs, ms);
        mainCpu += bench::cpuSeconds() - mainStart;
        processCpu += bench::processCpuSeconds() - processStart;
        state.SetIterationTime(ms / 1000.0);
    }
    const double rounds = double(state.iterations());
    const std::string family = "BM_ConnectionsEndToEnd";
    state.counters["connections"] = count;
    state.counters["rows"] = view->model()->rowCount();
    bench::reportGrowth(state, family, "main_cpu_ms_per_refresh", mainCpu * 1000.0 / rounds);
    bench::reportGrowth(state, family, "process_cpu_ms_per_refresh", processCpu * 1000.0 / rounds);
    state.counters["process_core_pct_at_1Hz"] = processCpu * 1000.0 / rounds / 10.0;
    state.counters["main_core_pct_at_1Hz"] = mainCpu * 1000.0 / rounds / 10.0;
    // Entries read from their text rather than taken over from the poll before.
    state.counters["entries_read_per_refresh"] =
        double(controller.connectionEntriesRead() - entriesReadBefore) / rounds;
    state.counters["refresh_ms"] = refreshMs / rounds;
    state.counters["refresh_worst_ms"] = worstRefreshMs;
    state.counters["stand_in_ms_per_refresh"] = standInAnswerMs(timingsPath, int(rounds));
    delete view;
    QApplication::processEvents();
}
BENCHMARK(BM_ConnectionsEndToEnd)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(20000)
    ->ArgName("connections")
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

VELYN_BENCH_MAIN(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return velyn::bench::runWithEventLoop<QApplication>(argc, argv, [] {
        velyn::AppLocalizations::load(velyn::MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    });
}

} // namespace bench_connections_page
