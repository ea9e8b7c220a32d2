// The benchmarks' one executable: picks the suite by the name it was started under (the links named after
// each suite's file) or by its first argument, and runs that suite's main with the rest of the command line.

#include "bench_suite.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velyn::bench {
namespace {

struct Suite {
    SuiteMain main = nullptr;
    std::vector<std::unique_ptr<benchmark::internal::Benchmark>> benchmarks;
};

// Filled during static initialisation, so built on first use.
std::map<std::string, Suite, std::less<>>& suites() {
    static std::map<std::string, Suite, std::less<>> all;
    return all;
}

// "…/bench/bench_state.cpp" and "…/bench/bench_state" both name the suite "bench_state".
std::string suiteName(std::string_view path) {
    const auto slash = path.find_last_of('/');
    if (slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    if (path.ends_with(".cpp"))
        path.remove_suffix(4);
    return std::string(path);
}

int listSuites(const char* program) {
    std::fprintf(stderr, "Usage: %s <suite> [benchmark options]\n(or run the link named after the suite)\nSuites:\n",
                 program);
    for (const auto& [name, suite] : suites())
        std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
}

} // namespace

int addSuite(const char* file, SuiteMain main) {
    suites()[suiteName(file)].main = main;
    return 0;
}

benchmark::internal::Benchmark* addToSuite(const char* file, benchmark::internal::Benchmark* benchmark) {
    suites()[suiteName(file)].benchmarks.emplace_back(benchmark);
    return benchmark;
}

int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace velyn::bench

int main(int argc, char** argv) {
    using velyn::bench::suites;
    std::vector<char*> args(argv, argv + argc);
    auto suite = suites().find(velyn::bench::suiteName(argv[0]));
    if (suite == suites().end()) {
        if (argc < 2 || (suite = suites().find(velyn::bench::suiteName(argv[1]))) == suites().end())
            return velyn::bench::listSuites(argv[0]);
        args.erase(args.begin() + 1);
    }
    if (suite->second.main == nullptr) {
        std::fprintf(stderr, "%s: suite %s has no main\n", argv[0], suite->first.c_str());
        return 2;
    }
    // Only the chosen suite's benchmarks join the process-wide list; the library owns them from here on.
    for (auto& benchmark : suite->second.benchmarks)
        benchmark::internal::RegisterBenchmarkInternal(benchmark.release());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    return suite->second.main(count, args.data());
}
