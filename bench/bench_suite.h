#pragma once

// The benchmarks build into one executable (one link, and their sources compiled in unity batches); each
// source file stays a suite of its own, run by its file's name: `velyn-bench bench_state --benchmark_filter=…`,
// or through the link the build puts beside the executable under that name (`bench/bench_state …`), as when
// each was an executable of its own. A suite's main sets up what it needs (an application object, a theme, a
// language) and runs only the benchmarks its file registers.

#include <benchmark/benchmark.h>

namespace velyn::bench {

using SuiteMain = int (*)(int argc, char** argv);

// Called during static initialisation, keyed by the registering file's path: a suite's main, and each of
// the benchmarks a suite registers (held back until that suite is the one to run).
int addSuite(const char* file, SuiteMain main);
benchmark::internal::Benchmark* addToSuite(const char* file, benchmark::internal::Benchmark* benchmark);

// What a suite that needs no event loop runs: the benchmarks the command line names.
int runBenchmarks(int argc, char** argv);

} // namespace velyn::bench

// Google Benchmark's BENCHMARK registers into one process-wide list; in a merged executable every suite
// would then run every other suite's benchmarks. This one registers into the file's suite instead; the
// options chained after it (->Unit(), ->Arg(), …) apply as before.
#undef BENCHMARK
#define BENCHMARK(...)                                                                                       \
    BENCHMARK_PRIVATE_DECLARE(_benchmark_) = ::velyn::bench::addToSuite(                                   \
        __FILE__, new ::benchmark::internal::FunctionBenchmark(#__VA_ARGS__, &__VA_ARGS__))

#define VELYN_BENCH_CONCAT_IMPL(a, b) a##b
#define VELYN_BENCH_CONCAT(a, b) VELYN_BENCH_CONCAT_IMPL(a, b)
#define VELYN_BENCH_MAIN_NAMED(name, ...)                                                                   \
    static int name(__VA_ARGS__);                                                                            \
    [[maybe_unused]] static const int VELYN_BENCH_CONCAT(name, Added) = ::velyn::bench::addSuite(__FILE__, &name); \
    static int name(__VA_ARGS__)
// A suite's main, in place of `int main(int argc, char** argv)`.
#define VELYN_BENCH_MAIN(...) VELYN_BENCH_MAIN_NAMED(VELYN_BENCH_CONCAT(velynBenchSuiteMain, __COUNTER__), __VA_ARGS__)
