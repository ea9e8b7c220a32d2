// The core bridge under its heaviest loads: a node list of 5,000 nodes in 100 groups (one line far beyond
// the worker threshold), a connection list of 2,000 entries (alone, and on its whole road from the stand-in
// core), and a flood of 1,000 log events per second from the stand-in core. Where work leaves the main
// thread, the main thread's own CPU time is reported beside the wall time.

#include "bench_support.h"
#include "common/fixed_list.h"
#include "common/json_decode.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "core/core_tasks.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace bench_core {

using namespace velyn;

// What the transport and the controller do with that line: decode it on a worker, read the reply and
// the node list, and build the groups on a worker.
QCoro::Task<QList<Group>> groupsFromLine(QString line) {
    const Json json = co_await commonToJSON(std::move(line), JsonShape::object);
    const ActionResult result = fromJson<ActionResult>(json);
    ComputeGroupsState state;
    state.proxiesData = fromJson<ProxiesData>(result.data);
    co_return co_await toGroupsTask(std::move(state));
}

void BM_ProxiesReplyToGroups(benchmark::State& state) {
    for (auto _ : state) {
        QList<Group> groups = QCoro::waitFor(groupsFromLine(bench::proxiesReplyLine()));
        if (groups.size() != 100)
            state.SkipWithError("wrong number of groups");
        benchmark::DoNotOptimize(groups);
    }
    state.counters["line_chars"] = static_cast<double>(bench::proxiesReplyLine().size());
}
BENCHMARK(BM_ProxiesReplyToGroups)->Unit(benchmark::kMillisecond)->UseRealTime();

// The "data" text of a "getConnections" reply with 2,000 entries.
const QString& connectionsText() {
    static const QString text = [] {
        Json list = Json::array();
        for (int i = 0; i < 2000; ++i) {
            const Json metadata = {{"network", "tcp"},
                                   {"type", "HTTP"},
                                   {"sourceIP", "127.0.0.1"},
                                   {"destinationIP", "93.184.216." + std::to_string(i % 250)},
                                   {"sourcePort", std::to_string(50000 + i)},
                                   {"destinationPort", "443"},
                                   {"host", "host-" + std::to_string(i) + ".example.com"},
                                   {"dnsMode", "normal"},
                                   {"uid", 501},
                                   {"process", "Browser"},
                                   {"processPath", "/usr/lib/browser/browser"},
                                   {"specialProxy", ""},
                                   {"specialRules", ""},
                                   {"remoteDestination", "93.184.216.34"},
                                   {"sourceGeoIP", Json::array()},
                                   {"destinationGeoIP", Json::array({"US"})},
                                   {"destinationIPASN", "AS15133"},
                                   {"sourceIPASN", ""}};
            list.push_back({{"id", "6f0d3c2a-5b1e-4a7f-9c8d-" + std::to_string(100000000000LL + i)},
                            {"metadata", metadata},
                            {"upload", 1024 * (i % 97)},
                            {"download", 4096 * (i % 89)},
                            {"start", "2024-03-05T09:07:02.123456789+08:00"},
                            {"chains", Json::array({"🇭🇰 Hong Kong 12 | 专线", "Proxy"})},
                            {"rule", "DomainSuffix"},
                            {"rulePayload", "example.com"}});
        }
        return dumpJson(Json{{"connections", list}});
    }();
    return text;
}

// Reads 2,000 connections once an iteration and reports the main thread's own CPU time per read beside
// the wall time: where the decoding runs on a worker, the main thread only waits (its event loop sleeps)
// and takes the finished list.
template <typename Read> void readConnectionsTimingTheMainThread(benchmark::State& state, Read read) {
    double mainThreadSeconds = 0;
    for (auto _ : state) {
        const double cpuBefore = bench::cpuSeconds();
        QList<TrackerInfo> connections = QCoro::waitFor(read());
        mainThreadSeconds += bench::cpuSeconds() - cpuBefore;
        if (connections.size() != 2000)
            state.SkipWithError("wrong number of connections");
        benchmark::DoNotOptimize(connections);
    }
    state.counters["main_thread_ms"] =
        benchmark::Counter(1000.0 * mainThreadSeconds, benchmark::Counter::kAvgIterations);
}

// What the controller does with that text.
void BM_ConnectionsOnMainThread(benchmark::State& state) {
    readConnectionsTimingTheMainThread(state, [] { return decodeConnections(connectionsText()); });
    state.counters["text_bytes"] = static_cast<double>(connectionsText().toUtf8().size());
}
BENCHMARK(BM_ConnectionsOnMainThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of the above: the JSON decoder, and reading the records from the decoded value.
void BM_ConnectionsDecodeOnly(benchmark::State& state) {
    for (auto _ : state) {
        const Json reply = decodeJsonAs(connectionsText(), JsonShape::object);
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_ConnectionsDecodeOnly)->Unit(benchmark::kMillisecond);

void BM_ConnectionsRecordsOnly(benchmark::State& state) {
    const Json reply = decodeJsonAs(connectionsText(), JsonShape::object);
    for (auto _ : state) {
        QList<TrackerInfo> connections = fromJson<QList<TrackerInfo>>(reply["connections"]);
        benchmark::DoNotOptimize(connections);
    }
}
BENCHMARK(BM_ConnectionsRecordsOnly)->Unit(benchmark::kMillisecond);

// Keeps the last lines, as the in-app log list does.
class LogSink : public CoreEventListener {
public:
    void onLog(const Log& log) override {
        logs.add(log);
        ++count;
    }
    void onDelay(const Delay&) override {}
    void onRequest(const TrackerInfo&) override {}
    void onLoaded(const QString&) override {}
    void onCrash(const QString&) override {}

    FixedList<Log> logs{1000};
    qint64 count = 0;
};

// The whole road of a connection list of 2,000 entries from the stand-in core: the reply line read from
// the socket, decoded, handed to the caller and read into records. The wall time also holds the stand-in's
// work of building the reply.
void BM_ConnectionsFromTheCore(benchmark::State& state) {
    bench::StandInCore core(R"({"extraConnections": 2000})");
    if (!core.failure().isEmpty()) {
        state.SkipWithError(core.failure().toStdString().c_str());
        return;
    }
    CoreController controller(core.service(), CoreFiles{});
    // One untimed read first: the first reply also pays for the connection's start and the heap's growth.
    QCoro::waitFor(controller.getConnections());
    readConnectionsTimingTheMainThread(state, [&controller] { return controller.getConnections(); });
}
BENCHMARK(BM_ConnectionsFromTheCore)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LogFloodMainThreadShare(benchmark::State& state) {
    CoreEventManager events;
    LogSink sink;
    events.addListener(&sink);
    bench::StandInCore core(R"({"logsPerSecond": 1000})",
                     [&events](const CoreEvent& event) { events.sendEvent(event); });
    if (!core.failure().isEmpty()) {
        state.SkipWithError(core.failure().toStdString().c_str());
        return;
    }
    core.service().startLog();

    constexpr int seconds = 5;
    for (auto _ : state) {
        QEventLoop warmUp;
        QTimer::singleShot(500, &warmUp, &QEventLoop::quit);
        warmUp.exec();
        const qint64 before = sink.count;
        const double cpuBefore = bench::cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        const double cpu = bench::cpuSeconds() - cpuBefore;
        state.SetIterationTime(wallSeconds);
        state.counters["events_per_s"] = static_cast<double>(sink.count - before) / wallSeconds;
        state.counters["main_thread_cpu_%"] = 100.0 * cpu / wallSeconds;
    }
}
BENCHMARK(BM_LogFloodMainThreadShare)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

VELYN_BENCH_MAIN(int argc, char** argv) {
    return velyn::bench::runWithEventLoop(argc, argv);
}

} // namespace bench_core
