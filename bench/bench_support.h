#pragma once

// What the benchmarks share: a main with Qt's event loop available, thread CPU time, spinning the loop, and
// the stand-in core run for as long as an object lives.

#include "bench_suite.h"
#include "common/json.h"
#include "core/core_service.h"
#include "enum/enums.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace velyn::bench {

// Runs the benchmarks the command line names with an application object, so that workers, timers and
// sockets can deliver through the event loop (screen benchmarks pass QApplication). `prepare` builds shared
// inputs outside every measurement.
template <typename Application = QCoreApplication>
int runWithEventLoop(int argc, char** argv, const std::function<void()>& prepare = {}) {
    Application app(argc, argv);
    if (prepare)
        prepare();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// CPU seconds of `clock` (by default the calling thread's).
inline double cpuSeconds(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Lets the event loop run for `duration` of real time (a precise timer: screen benchmarks measure over it).
inline void runEventLoopFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Spins the event loop until `done` holds or `limit` has passed.
inline void spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < limit.count())
        runEventLoopFor(std::chrono::milliseconds(1));
}

// The reply line of "getProxies": 100 groups of 50 nodes each, as the transport receives it.
inline const QString& proxiesReplyLine() {
    static const QString line = [] {
        Json proxies = Json::object();
        Json all = Json::array();
        for (int g = 0; g < 100; ++g) {
            const std::string group = "Group " + std::to_string(g);
            Json members = Json::array();
            for (int n = 0; n < 50; ++n)
                members.push_back("🇭🇰 Hong Kong " + std::to_string(g * 50 + n) + " | 专线");
            proxies[group] = {{"name", group},   {"type", g % 5 == 0 ? "URLTest" : "Selector"},
                              {"all", members},  {"now", members[2]},
                              {"hidden", false}, {"icon", ""},
                              {"udp", true},     {"history", Json::array()}};
            all.push_back(group);
        }
        for (int i = 0; i < 5000; ++i) {
            const std::string name = "🇭🇰 Hong Kong " + std::to_string(i) + " | 专线";
            proxies[name] = {{"name", name},
                             {"type", "Shadowsocks"},
                             {"udp", true},
                             {"alive", true},
                             {"history", Json::array({{{"time", "2024-03-05T09:07:02.123+08:00"},
                                                       {"delay", 80 + i % 300}}})}};
            all.push_back(name);
        }
        const Json reply = {{"method", "getProxies"},
                            {"data", {{"proxies", proxies}, {"all", all}}},
                            {"id", "getProxies#1709600822123456abcdefgh"},
                            {"code", 0}};
        return dumpJson(reply);
    }();
    return line;
}

// Growth read in one run: a figure divided by the same figure of the family's smallest size, which is
// the size its benchmark runs first (a family reporting growth runs a fixed number of iterations, so that
// the first run is a measured one). Kept per family and figure for the life of the process.
inline double ratioToSmallest(const std::string& family, const std::string& figure, double value) {
    static std::map<std::string, double> smallest;
    const auto [entry, first] = smallest.emplace(family + "/" + figure, value);
    return entry->second > 0 ? value / entry->second : 0;
}

// Sets `figure` and `figure`_x (its ratio to the smallest size of `family`) on the benchmark's counters.
inline void reportGrowth(benchmark::State& state, const std::string& family, const std::string& figure,
                         double value) {
    state.counters[figure] = value;
    state.counters[figure + "_x"] = ratioToSmallest(family, figure, value);
}

inline QString standInCorePath() {
    return QCoreApplication::applicationDirPath() + "/../tools/fake-core/velyn-fake-core";
}

// The stand-in core, started and connected with a scenario, for as long as the object lives.
class StandInCore {
public:
    using Tune = std::function<void(CoreServiceOptions&)>;

    explicit StandInCore(const QByteArray& scenarioJson, CoreService::EventSink sink = {},
                         const Tune& tune = {}) {
        if (!QFile::exists(standInCorePath())) {
            m_failure = QStringLiteral("the stand-in core is not built");
            return;
        }
        const QString scenarioPath = m_dir.filePath("scenario.json");
        QFile scenario(scenarioPath);
        scenario.open(QIODevice::WriteOnly);
        scenario.write(scenarioJson);
        scenario.close();
        qputenv("VELYN_FAKE_CORE_SCENARIO", scenarioPath.toLocal8Bit());
        CoreServiceOptions options;
        options.corePath = standInCorePath();
        if (tune)
            tune(options);
        m_service = std::make_unique<CoreService>(options, std::move(sink));
        m_failure = QCoro::waitFor(m_service->preload());
    }
    ~StandInCore() {
        if (m_service)
            QCoro::waitFor(m_service->destroy());
        qunsetenv("VELYN_FAKE_CORE_SCENARIO");
    }
    StandInCore(const StandInCore&) = delete;
    StandInCore& operator=(const StandInCore&) = delete;

    // Empty once the core runs.
    const QString& failure() const { return m_failure; }
    CoreService& service() { return *m_service; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CoreService> m_service;
    QString m_failure;
};

} // namespace velyn::bench
