// Node lists at scale against the stand-in core:
// - latency tests of 1,000 to 20,000 nodes of which 10% never answer: wall time, the main thread's and the
//   process's CPU, how late each answered node's result landed after its own delay, when the unanswered
//   ones were given up, and the longest stall of the main thread's event loop meanwhile; the same with the
//   answers arriving in small and in large groups, and the ratio of their main-thread CPU, run alternately;
// - loading 5,000 nodes in 100 groups through the controller into the state (`updateGroups`).

#include "app_controller.h"
#include "bench_support.h"
#include "common/json_decode.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "core/core_tasks.h"
#include "core_controller_ext.h"
#include "proxies_controller_ext.h"
#include "services/latency_test.h"
#include "state/app_state_providers.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace bench_proxies {

using namespace velyn;
using namespace std::chrono_literals;

// Measures how late the event loop gets to a timer that wants to fire every 5 ms: the longest such
// delay is the longest time the main thread was busy with one piece of work.
class LoopStallProbe {
public:
    LoopStallProbe() {
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            if (now - m_last - 5 > m_longest) {
                m_longest = now - m_last - 5;
                m_longestEnded = now;
            }
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 longestStallMs() const { return m_longest; }
    // When the longest stall ended, in ms since the probe started.
    qint64 longestStallEndedMs() const { return m_longestEnded; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestEnded = 0;
};

// The calling thread's minor page faults so far: each is a page of memory touched for the first time.
long threadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// A stand-in core started in a home folder of its own, running the given configuration.
class RunningCore {
public:
    RunningCore(const Json& config, const Json& scenario, std::chrono::milliseconds delayAnswerWait)
        : RunningCore(config, scenario.dump(), delayAnswerWait) {}
    RunningCore(const Json& config, const std::string& scenario, std::chrono::milliseconds delayAnswerWait) {
        Json withPort = config;
        withPort["mixed-port"] = 0;
        QFile configFile(m_dir.filePath("config.yaml"));
        configFile.open(QIODevice::WriteOnly);
        configFile.write(QByteArray::fromStdString(withPort.dump()));
        configFile.close();

        const auto tune = [delayAnswerWait](CoreServiceOptions& options) {
            options.commands.delayTestTimeout = delayAnswerWait;
        };
        standIn = std::make_unique<bench::StandInCore>(QByteArray::fromStdString(scenario),
                                                       [](const CoreEvent&) {}, tune);
        error = standIn->failure();
        if (!error.isEmpty())
            return;
        CoreService* const service = &standIn->service();
        if (!QCoro::waitFor(service->init(InitParams{m_dir.path(), 14}))) {
            error = "the stand-in core did not initialise";
            return;
        }
        error = QCoro::waitFor(service->setupConfig(SetupParams{}));
        controller = std::make_unique<CoreController>(*service, CoreFiles{});
    }
    // The controller goes before the core it commands.
    ~RunningCore() { controller.reset(); }
    RunningCore(const RunningCore&) = delete;
    RunningCore& operator=(const RunningCore&) = delete;

    CoreService& service() { return standIn->service(); }

    QString error;
    std::unique_ptr<CoreController> controller;

private:
    QTemporaryDir m_dir; // the core's home
    std::unique_ptr<bench::StandInCore> standIn;
};

// A state container with one current profile and a controller attached to it as after a completed start
// (the start sequence itself is not measured here). The first load of a group list moves every group off
// its head entries: the new selection is stored at once, and the switch of the core to it, with the reload
// of the groups after it, is debounced. Those follow-ups are not what is measured either: their delay
// outlasts any benchmark, so none runs during the measurement, and they end with the controller.
struct AttachedController {
    AttachedController() {
        controller.attachWithoutInit(container);
        controller.proxies().setDebounceDelay(std::chrono::hours(1));
        container.notifier(initProvider).setState(true);
        Profile profile;
        profile.id = 1;
        profile.label = "bench";
        container.notifier(profilesProvider).setState({profile});
        container.notifier(currentProfileIdProvider).setState(profile.id);
    }
    AttachedController(const AttachedController&) = delete;
    AttachedController& operator=(const AttachedController&) = delete;

    ProviderContainer container;
    // The settings live only while watched; in the program the settings saver watches them all.
    const Subscription keepSettings = container.listen(configProvider, [](const Config&, const Config&) {});
    AppController controller;
};

Json ssNode(const std::string& name) {
    return Json{{"name", name}, {"type", "ss"}, {"server", "127.0.0.1"}, {"port", 8388}};
}

class BenchLatencyHost final : public LatencyTestHost {
public:
    BenchLatencyHost(CoreController& core, QString url)
        : m_core(core)
        , m_url(std::move(url)) {
        clock.start();
    }

    QList<Group> groups() const override { return {}; }
    OrderedMap<QString, QString> selectedMap() const override { return {}; }
    QString testUrl() const override { return m_url; }
    QCoro::Task<Delay> getDelay(QString url, QString proxyName, std::chrono::milliseconds answerWait) override {
        if (++asked == expectedAsks) {
            allAskedMs = clock.elapsed();
            allAskedCpuMs = bench::cpuSeconds() * 1e3;
            allAskedPageFaults = threadPageFaults();
        }
        return m_core.getDelay(std::move(url), std::move(proxyName), answerWait);
    }
    void setDelays(const QList<Delay>& batch) override {
        ++stores;
        delays.setDelays(batch);
        const qint64 now = clock.elapsed();
        // The first record of a node marks it as being tested; the second is its result.
        for (const Delay& delay : batch)
            if (++records[delay.name] == 2)
                answeredAt.insert(delay.name, now);
    }
    void addSortNum() override {}
    void expectTests(qsizetype count) override { m_core.expectDelayTests(count); }

    DelayDataSource delays;
    QHash<QString, qint64> answeredAt; // when the final result landed, in ms since the run started
    QHash<QString, int> records;
    int stores = 0;
    int asked = 0;
    int expectedAsks = 0;
    qint64 allAskedMs = 0;      // when the last test was started
    double allAskedCpuMs = 0;   // the main thread's CPU then
    long allAskedPageFaults = 0; // the main thread's page faults then
    QElapsedTimer clock;

private:
    CoreController& m_core;
    QString m_url;
};

// ---- Latency tests, 10% of the nodes silent ------------------------------------------------------------

struct LatencyRig {
    int nodes = 1000;
    std::chrono::milliseconds answerWait{1000};
    // 0: each answer when its node's delay has passed; n: every answer at once, n to a millisecond.
    int burst = 0;
};

// The nodes of a latency test, the stand-in core's configuration and scenario for them, and when each
// answered node's result is due.
struct LatencyScenario {
    Json config;
    nlohmann::json scenario;
    std::map<QString, int> expected; // by node; the silent ones are missing
    QList<Proxy> nodes;
};

LatencyScenario latencyScenario(const LatencyRig& rig) {
    LatencyScenario made;
    Json proxies = Json::array();
    // Keyed, not ordered: an ordered object of 20,000 keys takes seconds to build.
    nlohmann::json delays = nlohmann::json::object();
    nlohmann::json silent = nlohmann::json::array();
    for (int i = 0; i < rig.nodes; ++i) {
        const std::string name = "Node " + std::to_string(i);
        proxies.push_back(ssNode(name));
        const int delay = 40 + (i * 37) % 400;
        delays[name] = delay;
        if (i % 10 == 3)
            silent.push_back(name);
        else
            made.expected[QString::fromStdString(name)] = rig.burst > 0 ? 0 : delay;
        made.nodes.append(Proxy{QString::fromStdString(name), "Shadowsocks", std::nullopt});
    }
    made.config = Json{{"proxies", proxies}, {"proxy-groups", Json::array()}};
    made.scenario = nlohmann::json{{"delays", delays},
                                   {"delaysTakeTime", rig.burst == 0},
                                   {"answerBurst", rig.burst},
                                   {"silentNodes", silent},
                                   {"fixed", true}};
    return made;
}

// One whole test through the stand-in core: the commands, the transport, the decoding of each answer and
// the results into the delay store. The main thread's CPU and the process's (the stand-in is a process of
// its own and not counted) are told apart.
struct LatencyRun {
    double wallMs = 0;
    double mainCpuMs = 0;
    double processCpuMs = 0;
    double startMs = 0; // until the first slice had started its tests
    double allStartedMainCpuMs = 0; // the main thread's CPU until the last test was started
    double allStartedPageFaults = 0; // the main thread's page faults until then
};

LatencyRun runLatencyTestOnce(const LatencyRig& rig, const QList<Proxy>& nodes, BenchLatencyHost& host) {
    host.expectedAsks = rig.nodes;
    LatencyTestOptions options;
    options.answerWait = rig.answerWait;
    const long pageFaults = threadPageFaults();
    const double mainCpu = bench::cpuSeconds();
    const double processCpu = bench::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    QCoro::Task<void> run = delayTest(nodes, host, options); // runs until every test is in flight
    LatencyRun figures;
    figures.startMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    QCoro::waitFor(std::move(run));
    figures.wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    figures.mainCpuMs = (bench::cpuSeconds() - mainCpu) * 1e3;
    figures.processCpuMs = (bench::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu) * 1e3;
    figures.allStartedMainCpuMs = host.allAskedCpuMs - mainCpu * 1e3;
    figures.allStartedPageFaults = static_cast<double>(host.allAskedPageFaults - pageFaults);
    return figures;
}

// Runs the whole test through the stand-in core each iteration, with how late each answer landed, when the
// silent nodes were given up and the event loop's longest stall meanwhile.
void runLatencyTest(benchmark::State& state, const LatencyRig& rig, const std::string& family) {
    if (!QFile::exists(bench::standInCorePath())) {
        state.SkipWithError("the stand-in core is not built");
        return;
    }
    const LatencyScenario made = latencyScenario(rig);
    RunningCore core(made.config, made.scenario.dump(), rig.answerWait);
    if (!core.error.isEmpty()) {
        state.SkipWithError(core.error.toStdString().c_str());
        return;
    }

    for (auto _ : state) {
        BenchLatencyHost host(*core.controller, QStringLiteral("https://test.example/204"));
        LoopStallProbe probe;
        const LatencyRun run = runLatencyTestOnce(rig, made.nodes, host);
        state.SetIterationTime(run.wallMs / 1000.0);

        qint64 latestAnswered = 0;
        qint64 worstLateness = 0;
        qint64 silentEarliest = std::numeric_limits<qint64>::max();
        qint64 silentLatest = 0;
        int answered = 0;
        for (auto it = host.answeredAt.cbegin(); it != host.answeredAt.cend(); ++it) {
            const auto own = made.expected.find(it.key());
            if (own == made.expected.end()) {
                silentEarliest = std::min(silentEarliest, it.value());
                silentLatest = std::max(silentLatest, it.value());
            } else {
                ++answered;
                latestAnswered = std::max(latestAnswered, it.value());
                worstLateness = std::max(worstLateness, it.value() - own->second);
            }
        }
        state.counters["nodes"] = rig.nodes;
        bench::reportGrowth(state, family, "wall_ms", run.wallMs);
        bench::reportGrowth(state, family, "main_cpu_ms", run.mainCpuMs);
        bench::reportGrowth(state, family, "process_cpu_ms", run.processCpuMs);
        state.counters["main_cpu_us_per_node"] = run.mainCpuMs * 1e3 / rig.nodes;
        state.counters["first_slice_ms"] = run.startMs;
        state.counters["all_started_ms"] = static_cast<double>(host.allAskedMs);
        state.counters["all_started_main_cpu_ms"] = run.allStartedMainCpuMs;
        state.counters["all_started_page_faults"] = run.allStartedPageFaults;
        state.counters["stores"] = host.stores;
        state.counters["answered"] = answered;
        state.counters["answered_last_ms"] = static_cast<double>(latestAnswered);
        state.counters["answered_worst_late_ms"] = static_cast<double>(worstLateness);
        state.counters["silent_given_up_first_ms"] = static_cast<double>(silentEarliest);
        state.counters["silent_given_up_last_ms"] = static_cast<double>(silentLatest);
        state.counters["loop_longest_stall_ms"] = static_cast<double>(probe.longestStallMs());
        state.counters["loop_longest_stall_ended_ms"] = static_cast<double>(probe.longestStallEndedMs());
    }
}

void BM_LatencyTest1000NodesTenPercentSilent(benchmark::State& state) {
    runLatencyTest(state, LatencyRig{1000, std::chrono::milliseconds(state.range(0)), 0},
                   "BM_LatencyTest1000NodesTenPercentSilent/" + std::to_string(state.range(0)));
}
// The wait for one answer: 1 s keeps the run short; 15 s is the program's own.
BENCHMARK(BM_LatencyTest1000NodesTenPercentSilent)
    ->Arg(1000)
    ->Arg(15000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Growth with the number of nodes, a 1 s wait for each answer; "_x" figures are ratios to 1,000 nodes.
void BM_LatencyTestGrowth(benchmark::State& state) {
    runLatencyTest(state, LatencyRig{int(state.range(0)), std::chrono::milliseconds(1000), 0},
                   "BM_LatencyTestGrowth");
}
BENCHMARK(BM_LatencyTestGrowth)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->ArgName("nodes")
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 5,000 nodes whose answers come in groups of 10 or of 50 a millisecond, so that each turn of the event
// loop brings about that many: the main thread's CPU should not depend on it.
void BM_LatencyTestArrivalBursts(benchmark::State& state) {
    runLatencyTest(state, LatencyRig{5000, std::chrono::milliseconds(1000), int(state.range(0))},
                   "BM_LatencyTestArrivalBursts");
}
BENCHMARK(BM_LatencyTestArrivalBursts)
    ->Arg(10)
    ->Arg(50)
    ->ArgName("per_turn")
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same 5,000 nodes with answers 10 and 50 to a millisecond, run alternately against two stand-in cores
// after one run of each that is not counted (the process's first runs grow its heap and tables): the median
// main-thread CPU of each and their ratio, which should stay near 1.
void BM_LatencyTestArrivalRatio(benchmark::State& state) {
    if (!QFile::exists(bench::standInCorePath())) {
        state.SkipWithError("the stand-in core is not built");
        return;
    }
    constexpr int kRuns = 5;
    const LatencyRig trickle{5000, std::chrono::milliseconds(1000), 10};
    const LatencyRig bursts{5000, std::chrono::milliseconds(1000), 50};
    const LatencyScenario trickleMade = latencyScenario(trickle);
    const LatencyScenario burstsMade = latencyScenario(bursts);
    RunningCore trickleCore(trickleMade.config, trickleMade.scenario.dump(), trickle.answerWait);
    RunningCore burstsCore(burstsMade.config, burstsMade.scenario.dump(), bursts.answerWait);
    if (!trickleCore.error.isEmpty() || !burstsCore.error.isEmpty()) {
        state.SkipWithError((trickleCore.error + burstsCore.error).toStdString().c_str());
        return;
    }
    const auto once = [](RunningCore& core, const LatencyRig& rig, const LatencyScenario& made) {
        BenchLatencyHost host(*core.controller, QStringLiteral("https://test.example/204"));
        return runLatencyTestOnce(rig, made.nodes, host).mainCpuMs;
    };
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    for (auto _ : state) {
        once(trickleCore, trickle, trickleMade);
        once(burstsCore, bursts, burstsMade);
        std::vector<double> trickleCpu;
        std::vector<double> burstsCpu;
        double wall = 0;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer clock;
            clock.start();
            trickleCpu.push_back(once(trickleCore, trickle, trickleMade));
            burstsCpu.push_back(once(burstsCore, bursts, burstsMade));
            wall += static_cast<double>(clock.nsecsElapsed()) / 1e9;
        }
        state.SetIterationTime(wall);
        state.counters["main_cpu_ms_10_per_turn"] = median(trickleCpu);
        state.counters["main_cpu_ms_50_per_turn"] = median(burstsCpu);
        state.counters["ratio_10_to_50"] = median(trickleCpu) / median(burstsCpu);
    }
}
BENCHMARK(BM_LatencyTestArrivalRatio)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Loading 5,000 nodes in 100 groups -------------------------------------------------------------

void BM_UpdateGroups5000NodesIn100Groups(benchmark::State& state) {
    if (!QFile::exists(bench::standInCorePath())) {
        state.SkipWithError("the stand-in core is not built");
        return;
    }
    Json proxies = Json::array();
    Json groups = Json::array();
    for (int g = 0; g < 100; ++g) {
        Json members = Json::array();
        for (int n = 0; n < 50; ++n) {
            const std::string name = "🇭🇰 Hong Kong " + std::to_string(g * 50 + n) + " | 专线";
            proxies.push_back(ssNode(name));
            members.push_back(name);
        }
        groups.push_back(Json{{"name", "Group " + std::to_string(g)},
                              {"type", g % 5 == 0 ? "url-test" : "select"},
                              {"url", "https://test.example/204"},
                              {"proxies", members}});
    }
    RunningCore core(Json{{"proxies", proxies}, {"proxy-groups", groups}}, Json::object(), 15s);
    if (!core.error.isEmpty()) {
        state.SkipWithError(core.error.toStdString().c_str());
        return;
    }

    AttachedController attached;
    ProviderContainer& container = attached.container;
    AppController& controller = attached.controller;
    controller.core().setCoreController(core.controller.get());
    // The first load moves every group off its head entries; measure the steady state after it.
    QCoro::waitFor(controller.proxies().updateGroups());

    // The transport alone: the stand-in's own answer, its transfer and decoding, without the controller.
    double bareMs = 0;
    qint64 bareStall = 0;
    qsizetype entries = 0;
    {
        LoopStallProbe probe;
        QElapsedTimer bare;
        bare.start();
        const ProxiesData raw = QCoro::waitFor(core.service().getProxies());
        bareMs = static_cast<double>(bare.nsecsElapsed()) / 1e6;
        bareStall = probe.longestStallMs();
        entries = raw.all.size();
    }
    // The core bridge's whole step: the transport and the grouping on a worker, without the state.
    double bridgeMs = 0;
    qint64 bridgeStall = 0;
    {
        LoopStallProbe probe;
        QElapsedTimer bridge;
        bridge.start();
        const QList<Group> loaded = QCoro::waitFor(core.controller->getProxiesGroups(
            QStringLiteral("https://test.example/204"), {}, {}, ProxiesSortType::none));
        bridgeMs = static_cast<double>(bridge.nsecsElapsed()) / 1e6;
        bridgeStall = probe.longestStallMs();
    }

    for (auto _ : state) {
        LoopStallProbe probe;
        QElapsedTimer wall;
        wall.start();
        QCoro::waitFor(controller.proxies().updateGroups());
        const double wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        state.SetIterationTime(wallMs / 1000.0);
        if (container.read(groupsProvider).size() != 101)
            state.SkipWithError("wrong number of groups");
        state.counters["loop_longest_stall_ms"] = static_cast<double>(probe.longestStallMs());
    }
    state.counters["transport_only_ms"] = bareMs;
    state.counters["transport_only_stall_ms"] = static_cast<double>(bareStall);
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["bridge_step_ms"] = bridgeMs;
    state.counters["bridge_step_stall_ms"] = static_cast<double>(bridgeStall);
}
BENCHMARK(BM_UpdateGroups5000NodesIn100Groups)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// From the reply line of "getProxies" (5,000 nodes in 100 groups, as the transport receives it) to the
// groups in the state: the decoding and grouping on workers as the bridge does them, then the controller's
// own steps (storing the list, repairing selections on promotional entries).
QCoro::Task<void> replyToState(QString line, ProviderContainer& container, AppController& controller) {
    const Json json = co_await commonToJSON(std::move(line), JsonShape::object);
    const ActionResult reply = fromJson<ActionResult>(json);
    ComputeGroupsState state;
    state.proxiesData = fromJson<ProxiesData>(reply.data);
    QCoro::Task<QList<Group>> grouping = toGroupsTask(std::move(state));
    const QList<Group> groups = co_await std::move(grouping);
    container.notifier(groupsProvider).setState(groups);
    controller.proxies()._autoCorrectPromoSelections(groups);
}

void BM_GroupsReplyToState(benchmark::State& state) {
    const QString line = bench::proxiesReplyLine();
    AttachedController attached;
    ProviderContainer& container = attached.container;
    AppController& controller = attached.controller;
    // The first run moves every group off its head entries; measure the steady state after it.
    QCoro::waitFor(replyToState(line, container, controller));

    for (auto _ : state) {
        LoopStallProbe probe;
        QElapsedTimer wall;
        wall.start();
        QCoro::waitFor(replyToState(line, container, controller));
        state.SetIterationTime(static_cast<double>(wall.nsecsElapsed()) / 1e9);
        state.counters["loop_longest_stall_ms"] = static_cast<double>(probe.longestStallMs());
    }
    state.counters["line_chars"] = static_cast<double>(line.size());
}
BENCHMARK(BM_GroupsReplyToState)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

VELYN_BENCH_MAIN(int argc, char** argv) {
    return velyn::bench::runWithEventLoop(argc, argv);
}

} // namespace bench_proxies
