// The program's memory while a server sends a subscription that never ends: the download client's limits
// (those of a subscription) cut it off while it arrives, so the process grows by about the size limit and no
// more, however fast the sender.

#include "bench_support.h"

#include "account/http_client.h"
#include "common/process_memory.h"
#include "fake_backend.h"

#include <QCoroTask>

#include <sys/resource.h>

namespace bench_download_memory {

using velyn::HttpClient;
using velyn::HttpClientOptions;
using velyn::HttpException;
using velyn::TransferLimits;

qint64 peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<qint64>(usage.ru_maxrss) * 1024;
}

void BM_EndlessSubscriptionBody(benchmark::State& state) {
    velyn::test::FakeBackend backend;
    backend.scenario(QStringLiteral("/sub/sub-demo"), {{"endless", true}});
    HttpClientOptions options;
    options.connectTimeout = options.sendTimeout = options.receiveTimeout = std::chrono::seconds(25);
    TransferLimits::download().applyTo(options);
    const auto client = HttpClient::create(options);

    const qint64 before = velyn::residentMemoryBytes().value_or(0);
    qint64 sampledPeak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        sampledPeak = std::max(sampledPeak, velyn::residentMemoryBytes().value_or(0));
    });
    sampler.start(5);
    bool cutOff = true;
    for (auto _ : state) {
        velyn::HttpRequest request = client->newRequest("GET", backend.origin() + QStringLiteral("/sub/sub-demo"));
        request.responseType = velyn::ResponseType::plain;
        std::optional<velyn::HttpFailureKind> failure;
        // The library's own wait never returns from a task that fails, so the failure is caught inside.
        QCoro::waitFor([](std::shared_ptr<HttpClient> client, velyn::HttpRequest request,
                          std::optional<velyn::HttpFailureKind>& failure) -> QCoro::Task<void> {
            try {
                co_await client->fetch(std::move(request));
            } catch (const HttpException& error) {
                failure = error.kind();
            }
        }(client, request, failure));
        cutOff = cutOff && failure == velyn::HttpFailureKind::tooLarge;
    }
    sampler.stop();
    const qint64 after = velyn::residentMemoryBytes().value_or(0);
    constexpr double mib = 1024.0 * 1024.0;
    state.counters["limit_MiB"] = static_cast<double>(options.maxBodyBytes) / mib;
    state.counters["rss_before_MiB"] = static_cast<double>(before) / mib;
    state.counters["rss_peak_sampled_MiB"] = static_cast<double>(sampledPeak) / mib;
    state.counters["rss_after_MiB"] = static_cast<double>(after) / mib;
    state.counters["rss_peak_process_MiB"] = static_cast<double>(peakResidentBytes()) / mib;
    if (!cutOff)
        state.SkipWithError("the endless body was not cut off at the size limit");
}
BENCHMARK(BM_EndlessSubscriptionBody)->Iterations(5)->Unit(benchmark::kMillisecond);

VELYN_BENCH_MAIN(int argc, char** argv) {
    return velyn::bench::runWithEventLoop(argc, argv);
}

} // namespace bench_download_memory
