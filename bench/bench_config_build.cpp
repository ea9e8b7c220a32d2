// Figures of the configuration build on a large profile: 5,000 nodes, 100 groups whose member lists name
// up to every node, 30,000 rules and 10 providers.
//
// Run: build/bench/bench_config_build. After the table it prints how much faster the YAML encoder is than
// yaml-cpp's emitter on the same tree, from the same run.

#include "bench_support.h"
#include "config_build/profile_patch.h"
#include "config_build/script_evaluator.h"
#include "config_build/yaml.h"
#include "stress_config.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace bench_config_build {

using velyn::Json;
using velyn::bench::stressConfig;

// ---- Patch step
// ---------------------------------------------------------------------------------------------

velyn::MakeRealProfileState stressState(double scale = 1) {
    velyn::MakeRealProfileState state;
    state.profilesPath = QStringLiteral("/Users/u/Library/Application Support/Velyn/profiles");
    state.profileId = 7379894305591369728;
    state.rawConfig = stressConfig(scale);
    state.realPatchConfig.hosts = {
        {QStringLiteral("router.lan"), QStringLiteral("192.168.1.1, 192.168.1.2")}};
    state.appendSystemDns = true;
    for (int i = 0; i < 20; ++i) {
        const QString target = i % 4 == 0 ? QStringLiteral("match") : QStringLiteral("DIRECT");
        state.addedRules.append(
            {i + 1, QStringLiteral("DOMAIN-SUFFIX,added%1.example.com,%2").arg(i).arg(target), {}});
    }
    state.defaultUA = QStringLiteral("clash.meta Velyn/1.0.0");
    return state;
}

// The step's own work on a copy that a worker would have received.
void BM_MakeRealProfile(benchmark::State& state) {
    const velyn::MakeRealProfileState input = stressState();
    for (auto _ : state) {
        state.PauseTiming();
        velyn::MakeRealProfileState copy = input;
        state.ResumeTiming();
        benchmark::DoNotOptimize(velyn::makeRealProfile(std::move(copy)));
    }
}
BENCHMARK(BM_MakeRealProfile)->Unit(benchmark::kMillisecond);

// With the copy of the input that travels to the worker.
void BM_MakeRealProfileWithInputCopy(benchmark::State& state) {
    const velyn::MakeRealProfileState input = stressState();
    for (auto _ : state)
        benchmark::DoNotOptimize(velyn::makeRealProfile(input));
}
BENCHMARK(BM_MakeRealProfileWithInputCopy)->Unit(benchmark::kMillisecond);

// Growth of the step with the profile: 0.1×, 1× and 4× the stress profile (argument: tenths); "ms_x" is
// the ratio to 0.1×.
void BM_MakeRealProfileGrowth(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0)) / 10.0;
    const velyn::MakeRealProfileState input = stressState(scale);
    double ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        velyn::MakeRealProfileState copy = input;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(velyn::makeRealProfile(std::move(copy)));
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    ms /= static_cast<double>(state.iterations());
    state.counters["scale"] = scale;
    velyn::bench::reportGrowth(state, "BM_MakeRealProfileGrowth", "ms", ms);
}
BENCHMARK(BM_MakeRealProfileGrowth)
    ->Arg(1)
    ->Arg(10)
    ->Arg(40)
    ->ArgName("tenths")
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// ---- YAML ----------------------------------------------------------------------------------------------

void BM_YamlEncode(benchmark::State& state) {
    const Json& config = stressConfig();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = velyn::yaml().encodeUtf8(config);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_YamlEncode)->Unit(benchmark::kMillisecond);

void BM_YamlEncodeToText(benchmark::State& state) {
    const Json& config = stressConfig();
    for (auto _ : state)
        benchmark::DoNotOptimize(velyn::yaml().encode(config));
}
BENCHMARK(BM_YamlEncodeToText)->Unit(benchmark::kMillisecond);

void emitYamlCpp(YAML::Emitter& out, const Json& value) {
    switch (value.type()) {
    case Json::value_t::object:
        out << YAML::BeginMap;
        for (auto it = value.begin(); it != value.end(); ++it) {
            out << YAML::Key << it.key() << YAML::Value;
            emitYamlCpp(out, it.value());
        }
        out << YAML::EndMap;
        return;
    case Json::value_t::array:
        out << YAML::BeginSeq;
        for (const Json& element : value)
            emitYamlCpp(out, element);
        out << YAML::EndSeq;
        return;
    case Json::value_t::string:
        out << YAML::DoubleQuoted << value.get_ref<const std::string&>();
        return;
    case Json::value_t::boolean:
        out << value.get<bool>();
        return;
    case Json::value_t::number_integer:
        out << value.get<std::int64_t>();
        return;
    case Json::value_t::number_unsigned:
        out << value.get<std::uint64_t>();
        return;
    case Json::value_t::number_float:
        out << value.get<double>();
        return;
    default:
        out << YAML::Null;
        return;
    }
}

void BM_YamlCppEmitter(benchmark::State& state) {
    const Json& config = stressConfig();
    for (auto _ : state) {
        YAML::Emitter out;
        out.SetIndent(2);
        emitYamlCpp(out, config);
        benchmark::DoNotOptimize(out.c_str());
    }
}
BENCHMARK(BM_YamlCppEmitter)->Unit(benchmark::kMillisecond);

// ---- Override script -------------------------------------------------------------------------------------

const QString kIdentityScript = QStringLiteral("function main(config) { return config; }");

// The whole round trip as the setup awaits it: the copy to the worker, the configuration into a fresh
// context as JSON, through `main`, and back into an ordered map.
void BM_HandleEvaluateIdentity(benchmark::State& state) {
    const Json& config = stressConfig();
    const velyn::ScriptEvaluator evaluator;
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(evaluator.handleEvaluate(kIdentityScript, config)));
}
BENCHMARK(BM_HandleEvaluateIdentity)->Unit(benchmark::kMillisecond);

// The evaluation alone, on the calling thread.
void BM_EvaluateIdentityInPlace(benchmark::State& state) {
    const Json& config = stressConfig();
    const velyn::ScriptEvaluator evaluator;
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluator.evaluate(kIdentityScript, config));
}
BENCHMARK(BM_EvaluateIdentityInPlace)->Unit(benchmark::kMillisecond);

// Keeps the mean time of every benchmark so that ratios come from this one run.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(const std::string& fast, const std::string& slow) const {
        const auto a = m_times.find(fast);
        const auto b = m_times.find(slow);
        if (a == m_times.end() || b == m_times.end() || a->second <= 0)
            return;
        std::printf("%s is %.2fx faster than %s (%.1f ms vs %.1f ms)\n", fast.c_str(), b->second / a->second,
                    slow.c_str(), a->second, b->second);
    }

private:
    std::map<std::string, double> m_times;
};

VELYN_BENCH_MAIN(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    stressConfig(); // built once, outside every measurement
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("BM_YamlEncode", "BM_YamlCppEmitter");
    benchmark::Shutdown();
    return 0;
}

} // namespace bench_config_build
