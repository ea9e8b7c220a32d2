// Connect on the stress profile (5,000 nodes, 100 groups, 30,000 rules, 10 providers) against the stand-in
// core: from the press of the connect button (`updateStatus(true)`) to the core's reply to the setup
// command. Reported with the 600 ms debounce through which a connect applies the profile, and without
// it (the work itself). The stand-in reports its own time per command, since the real core's speed is not
// the stand-in's: "core_ms" is the stand-in's handling of the commands of one connect (chiefly its reading
// of the profile and of the written configuration), "program_ms" the rest of the wall time.
//
// Run: build/bench/bench_connect (the stand-in core is linked beside it as "VelynCore").

#include "app_controller.h"
#include "bench_support.h"
#include "common/detached.h"
#include "config_build/yaml.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "models/app_state.h"
#include "setup_controller_ext.h"
#include "state/app_state_providers.h"
#include "state/global_state.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "storage/app_path.h"
#include "core_bench_rig.h"
#include "stress_config.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace bench_connect {

using namespace velyn;
using namespace std::chrono_literals;

constexpr qint64 kProfileId = 7379894305591369728;

using bench::wait;

// A home folder holding the stress profile, the process-wide core initialised on it, and a controller over
// a fresh state container with that profile current.
class ConnectRig {
public:
    explicit ConnectRig(double scale = 1) {
        Json config = bench::stressConfig(scale);
        config["mixed-port"] = m_home.mixedPort;
        const QString profileFile = AppPath::profileFileIn(m_home.path("home"), QString::number(kProfileId));
        QDir().mkpath(QFileInfo(profileFile).absolutePath());
        QFile file(profileFile);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(yaml().encodeUtf8(config)));
    }

    // Empty when the core is up and initialised, else why not.
    QString start() {
        if (const QString failure = bench::startInitialisedCore(); !failure.isEmpty())
            return failure;
        m_app.attach(m_home.mixedPort, [](ProviderContainer& container) {
            Profile profile;
            profile.id = kProfileId;
            profile.label = QStringLiteral("Stress");
            profile.lastUpdateDate = QDateTime::currentDateTime();
            container.notifier(profilesProvider).setState({profile});
            container.notifier(currentProfileIdProvider).setState(kProfileId);
        });
        app = m_app.app.get();
        container = m_app.container.get();
        return QString();
    }

    ~ConnectRig() {
        if (app) {
            wait(app->setup().updateStatus(false));
            settle();
        }
    }

    struct Timing {
        double wallMs = 0;
        double coreMs = 0; // the stand-in's own share
    };

    // Press to the setup reply: the reply is the moment the setup asks for an IP check.
    Timing connectOnce(std::chrono::milliseconds debounce) {
        wait(app->setup().updateStatus(false));
        settle();
        QFile::remove(timingsPath());
        globalState().lastSetupState.reset();
        app->setup().setTimings({debounce, 600ms});
        const qint64 checks = container->read(checkIpNumProvider);
        QElapsedTimer timer;
        timer.start();
        runDetached(app->setup().updateStatus(true), QStringLiteral("connect"));
        bench::spinUntil([&] { return container->read(checkIpNumProvider) > checks; }, 60s);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const double coreMs = standInMs();
        settle();
        return {ms, coreMs};
    }

    // The stand-in's handling time of the commands recorded since the timings were last cleared.
    static double standInMs() {
        QFile file(timingsPath());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        double total = 0;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                total += Json::parse(line.toStdString()).value("us", 0.0) / 1000.0;
        return total;
    }

    static QString timingsPath() { return standInFolder().filePath(QStringLiteral("core-timings.jsonl")); }

    // The process-wide stand-in outlives every rig: its scenario lives as long as the process.
    static QTemporaryDir& standInFolder() {
        static QTemporaryDir folder;
        return folder;
    }

    // Has the stand-in append its own handling time of every command to the timings file.
    static void writeStandInScenario() {
        const QString scenarioPath = standInFolder().filePath(QStringLiteral("scenario.json"));
        QFile scenario(scenarioPath);
        scenario.open(QIODevice::WriteOnly);
        scenario.write(QByteArray::fromStdString(Json{{"timings", timingsPath().toStdString()}}.dump()));
        qputenv("VELYN_FAKE_CORE_SCENARIO", scenarioPath.toLocal8Bit());
    }

    // Lets the groups and providers that follow a setup load before the next round.
    void settle() {
        QEventLoop loop;
        QTimer::singleShot(1500, &loop, &QEventLoop::quit);
        loop.exec();
    }

    AppController* app = nullptr;
    ProviderContainer* container = nullptr;

private:
    bench::BenchHome m_home;
    bench::BenchApp m_app;
};

void runConnect(benchmark::State& state, std::chrono::milliseconds debounce, double scale = 1,
                const std::string& family = {}) {
    ConnectRig rig(scale);
    if (const QString failure = rig.start(); !failure.isEmpty()) {
        state.SkipWithError(failure.toStdString().c_str());
        return;
    }
    double wallMs = 0;
    double coreMs = 0;
    for (auto _ : state) {
        const ConnectRig::Timing timing = rig.connectOnce(debounce);
        state.SetIterationTime(timing.wallMs / 1000.0);
        wallMs += timing.wallMs;
        coreMs += timing.coreMs;
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["core_ms"] = coreMs / rounds;
    state.counters["program_ms"] = (wallMs - coreMs) / rounds;
    if (!family.empty()) {
        state.counters["scale"] = scale;
        bench::reportGrowth(state, family, "wall_ms", wallMs / rounds);
        bench::reportGrowth(state, family, "program_ms", (wallMs - coreMs) / rounds);
        bench::reportGrowth(state, family, "core_ms", coreMs / rounds);
    }
}

// As the connect button does it: the profile is applied through the 600 ms debounce.
void BM_ConnectPressToSetupReply(benchmark::State& state) {
    runConnect(state, 600ms);
}
BENCHMARK(BM_ConnectPressToSetupReply)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same without the debounce: the work of connecting itself.
void BM_ConnectWorkToSetupReply(benchmark::State& state) {
    runConnect(state, 0ms);
}
BENCHMARK(BM_ConnectWorkToSetupReply)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Growth of the work with the profile: 0.25×, 1× and 4× the stress profile (argument: hundredths); the
// "_x" figures are ratios to 0.25×.
void BM_ConnectWorkGrowth(benchmark::State& state) {
    runConnect(state, 0ms, static_cast<double>(state.range(0)) / 100.0, "BM_ConnectWorkGrowth");
}
BENCHMARK(BM_ConnectWorkGrowth)
    ->Arg(25)
    ->Arg(100)
    ->Arg(400)
    ->ArgName("hundredths")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The stand-in's share: its parse of the stored profile, and its handling of the setup command.
void BM_StandInCoreShare(benchmark::State& state) {
    ConnectRig rig;
    if (const QString failure = rig.start(); !failure.isEmpty()) {
        state.SkipWithError(failure.toStdString().c_str());
        return;
    }
    wait(rig.app->setup().applyProfile(true));
    rig.settle();
    double parse = 0;
    double setup = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        wait(coreController().getConfig(kProfileId));
        parse = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        wait(coreController().setupConfig(SetupParams{}));
        setup = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime((parse + setup) / 1000.0);
    }
    state.counters["getConfig_ms"] = parse;
    state.counters["setupConfig_ms"] = setup;
}
BENCHMARK(BM_StandInCoreShare)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

VELYN_BENCH_MAIN(int argc, char** argv) {
    return velyn::bench::runWithEventLoop(argc, argv, [] {
        velyn::bench::stressConfig(); // built once, outside every measurement
        ConnectRig::writeStandInScenario();
    });
}

} // namespace bench_connect
