#include "common/print.h"

#include "bench_suite.h"

#include <QString>

namespace bench_redaction {

// A typical core log line of 200 characters: no token, key or hosting origin in it.
const QString kTypicalLine =
    QStringLiteral("[APP] [TCP] 192.168.1.23:51234(Google Chrome Helper) --> www.example-cdn.com:443 match "
                   "DomainSuffix(example-cdn.com) using Proxy[HK-01 Premium] rtt=38ms up=1.2KB down=24.7KB "
                   "conn#81234 status ok (new)");

// A line that takes every slow path: a JSON web token, a bearer header and a token query parameter.
const QString kSecretLine = QStringLiteral(
    "[APP] GET https://abcdefghij0123456789.supabase.co:443/functions/v1/client?access_token=s3cr3t&x=1 "
    "Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.c2lnbmF0dXJl token=abc /api/s/Zx9_k2");

void BM_RedactTypicalLine(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(velyn::CommonPrint::redact(kTypicalLine));
    state.SetItemsProcessed(state.iterations());
    state.counters["chars"] = static_cast<double>(kTypicalLine.size());
}
BENCHMARK(BM_RedactTypicalLine);

void BM_RedactLineWithSecrets(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(velyn::CommonPrint::redact(kSecretLine));
    state.SetItemsProcessed(state.iterations());
    state.counters["chars"] = static_cast<double>(kSecretLine.size());
}
BENCHMARK(BM_RedactLineWithSecrets);

VELYN_BENCH_MAIN(int argc, char** argv) {
    return velyn::bench::runBenchmarks(argc, argv);
}

} // namespace bench_redaction
