// The global state under the proxy's steady load: the 1 s update loop while the proxy runs and the
// stand-in core holds 2,000 open connections (the program's CPU share per second of loop), and a burst of
// 10,000 core log lines through the log notifier (lines handled per second on the main thread).

#include "bench_support.h"
#include "common/clock.h"
#include "common/json_decode.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "models/app_state.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/global_state.h"
#include "state/settings_providers.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

namespace bench_state {

using namespace velyn;

std::vector<Override> startUpOverrides() {
    std::vector<Override> overrides = buildAppStateOverrides(AppState::initial(Brightness::dark, 14));
    for (Override& entry : buildConfigOverrides(Config{}))
        overrides.push_back(std::move(entry));
    return overrides;
}

// The loop's tasks while the proxy runs: the run time, the traffic sample and the running total (as the
// controller's run-time and traffic tasks do), and, with a connections screen open, the connection list.
QList<UpdateTask> updateTasks(ProviderContainer& container, CoreController& core, qint64 startedAt,
                              bool connectionsScreenOpen, qint64& connectionsSeen) {
    QList<UpdateTask> tasks;
    tasks << [&container, startedAt]() -> QCoro::Task<void> {
        container.notifier(runTimeProvider).setState(Clock::instance().nowMillis() - startedAt);
        co_return;
    };
    tasks << [&container, &core]() -> QCoro::Task<void> {
        const bool onlyProxy = container.read(appSettingProvider).onlyStatisticsProxy;
        const Traffic sample = co_await core.getTraffic(onlyProxy);
        container.notifier(trafficsProvider).addTraffic(sample);
        const Traffic total = co_await core.getTotalTraffic(onlyProxy);
        container.notifier(totalTrafficProvider).setState(total);
    };
    if (connectionsScreenOpen) {
        tasks << [&core, &connectionsSeen]() -> QCoro::Task<void> {
            const QList<TrackerInfo> connections = co_await core.getConnections();
            connectionsSeen = connections.size();
        };
    }
    return tasks;
}

void BM_UpdateLoopCpuShare(benchmark::State& state) {
    if (!QFile::exists(bench::standInCorePath())) {
        state.SkipWithError("the stand-in core is not built");
        return;
    }
    const bool connectionsScreenOpen = state.range(0) != 0;
    bench::StandInCore standIn(R"({"extraConnections": 2000})");
    if (!standIn.failure().isEmpty()) {
        state.SkipWithError(standIn.failure().toStdString().c_str());
        return;
    }
    CoreController core(standIn.service(), CoreFiles{});

    ProviderContainer container(startUpOverrides());
    container.notifier(initProvider).setState(true);
    // What the managers around the root view follow while no screen is open.
    const auto tray = container.listen(trayTitleStateProvider, [](const auto&, const auto&) {});
    const auto proxy = container.listen(proxyStateProvider, [](const auto&, const auto&) {});

    qint64 connectionsSeen = 0;
    GlobalState global;
    global.setUpdateInterval(std::chrono::seconds(1));
    const auto started = global.startUpdateTasks(
        updateTasks(container, core, Clock::instance().nowMillis(), connectionsScreenOpen, connectionsSeen));

    constexpr int seconds = 10;
    for (auto _ : state) {
        bench::runEventLoopFor(std::chrono::milliseconds(1500)); // the first passes, allocations settled
        const qsizetype samplesBefore = container.read(trafficsProvider).size();
        const double cpuBefore = bench::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double mainBefore = bench::cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        QElapsedTimer wall;
        wall.start();
        bench::runEventLoopFor(std::chrono::seconds(seconds));
        const double wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        const double cpu = bench::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
        const double mainCpu = bench::cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainBefore;
        state.SetIterationTime(wallSeconds);
        state.counters["process_cpu_%_of_one_core"] = 100.0 * cpu / wallSeconds;
        state.counters["main_thread_cpu_%"] = 100.0 * mainCpu / wallSeconds;
        state.counters["cpu_ms_per_wall_s"] = 1000.0 * cpu / wallSeconds;
        state.counters["samples_kept"] = static_cast<double>(container.read(trafficsProvider).size());
        state.counters["samples_before"] = static_cast<double>(samplesBefore);
    }
    global.stopUpdateTasks();
    bench::runEventLoopFor(std::chrono::milliseconds(500)); // a pass under way ends before its inputs go
    state.counters["connections_per_poll"] = static_cast<double>(connectionsSeen);
}
BENCHMARK(BM_UpdateLoopCpuShare)
    ->ArgName("connections_screen_open")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// A log event line of the core, as the transport receives it.
QString logLine(int n) {
    const Json line = {
        {"method", "message"},
        {"data",
         {{"type", "log"},
          {"data",
           {{"LogLevel", "info"},
            {"Payload", "[TCP] 127.0.0.1:" + std::to_string(40000 + n % 20000) + " --> host-" +
                            std::to_string(n) +
                            ".example.com:443 match DomainSuffix(example.com) using Proxy[HK 01]"},
            {"dateTime", "2024-03-05T09:07:02.123+08:00"}}}}},
        {"id", ""},
        {"code", 0}};
    return dumpJson(line);
}

// The main thread's whole share of one log line: decoding the line, reading the event and the entry, and
// adding it to the bounded list that a log screen would watch.
void BM_LogBurstDecodedOnMainThread(benchmark::State& state) {
    constexpr int burst = 10000;
    QList<QString> lines;
    lines.reserve(burst);
    for (int i = 0; i < burst; ++i)
        lines << logLine(i);
    ProviderContainer container(startUpOverrides());
    int published = 0;
    const auto watcher = container.listen(logsProvider, [&](const auto&, const auto&) { ++published; });
    for (auto _ : state) {
        for (const QString& line : lines) {
            const Json json = decodeJsonAs(line, JsonShape::object);
            const ActionResult result = fromJson<ActionResult>(json);
            const CoreEvent event = fromJson<CoreEvent>(result.data);
            container.notifier(logsProvider).addLog(fromJson<Log>(event.data));
        }
    }
    const qsizetype kept = container.read(logsProvider).size();
    if (kept != 1000)
        state.SkipWithError("the log list is not bounded at 1,000");
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["lines_per_s"] = benchmark::Counter(
        static_cast<double>(burst) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LogBurstDecodedOnMainThread)->Unit(benchmark::kMillisecond);

// Feeds the core's log lines into the log notifier, as the core manager does.
class LogFeed final : public CoreEventListener {
public:
    explicit LogFeed(ProviderContainer& container)
        : m_container(container) {}
    void onLog(const Log& log) override {
        m_container.notifier(logsProvider).addLog(log);
        ++count;
    }
    void onDelay(const Delay&) override {}
    void onRequest(const TrackerInfo&) override {}
    void onLoaded(const QString&) override {}
    void onCrash(const QString&) override {}

    qint64 count = 0;

private:
    ProviderContainer& m_container;
};

// The same burst from the stand-in core over the socket: 10,000 lines sent within about a second.
void BM_LogBurstFromTheCore(benchmark::State& state) {
    if (!QFile::exists(bench::standInCorePath())) {
        state.SkipWithError("the stand-in core is not built");
        return;
    }
    ProviderContainer container(startUpOverrides());
    CoreEventManager events;
    LogFeed feed(container);
    events.addListener(&feed);
    bench::StandInCore standIn(R"({"logsPerSecond": 10000})",
                        [&events](const CoreEvent& event) { events.sendEvent(event); });
    if (!standIn.failure().isEmpty()) {
        state.SkipWithError(standIn.failure().toStdString().c_str());
        return;
    }
    constexpr qint64 burst = 10000;
    for (auto _ : state) {
        const qint64 before = feed.count;
        const double mainBefore = bench::cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        QElapsedTimer wall;
        wall.start();
        standIn.service().startLog();
        while (feed.count - before < burst && wall.elapsed() < 5000)
            bench::runEventLoopFor(std::chrono::milliseconds(5));
        standIn.service().stopLog();
        const double wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        const double mainCpu = bench::cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainBefore;
        const double handled = static_cast<double>(feed.count - before);
        state.SetIterationTime(wallSeconds);
        state.counters["lines"] = handled;
        state.counters["lines_per_s_arrived"] = handled / wallSeconds;
        state.counters["lines_per_main_thread_cpu_s"] = handled / mainCpu;
        state.counters["main_thread_cpu_%"] = 100.0 * mainCpu / wallSeconds;
        state.counters["kept"] = static_cast<double>(container.read(logsProvider).size());
        bench::runEventLoopFor(std::chrono::milliseconds(200)); // lines still under way after the stop
    }
    if (container.read(logsProvider).size() != 1000)
        state.SkipWithError("the log list is not bounded at 1,000");
}
BENCHMARK(BM_LogBurstFromTheCore)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

VELYN_BENCH_MAIN(int argc, char** argv) {
    return velyn::bench::runWithEventLoop(argc, argv);
}

} // namespace bench_state
