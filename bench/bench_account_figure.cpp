// The account's road from sign-in through the client information to the subscription saved as the profile,
// against the stand-in backend on loopback. The program adds no waiting of its own; what this measures is
// the requests and the file write.

#include "account/subscription_profile.h"
#include "bench_suite.h"
#include "bench_support.h"
#include "fake_backend.h"
#include "fakes.h"
#include "profile_host.h"
#include "support/account_service_rig.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace bench_account_figure {

using namespace velyn;

void BM_SignInToSubscriptionSaved(benchmark::State& state) {
    test::FakeBackend backend;
    QTemporaryDir folder;
    for (auto _ : state) {
        state.PauseTiming();
        test::MemoryStringPreferences preferences;
        test::FlakyCredentialStore credentials;
        test::AccountRig rig({backend.origin()}, preferences, credentials);
        QCoro::waitFor(rig.service.init());
        test::FakeProfileHost host;
        host.folder = folder.path();
        SubscriptionSaver saver;
        state.ResumeTiming();

        const bool signedIn = QCoro::waitFor(
            rig.service.login(QStringLiteral("demo@velyn.example"), QStringLiteral("velyn-demo")));
        const auto response = signedIn ? QCoro::waitFor(rig.service.fetchSubscription()) : std::nullopt;
        if (response)
            QCoro::waitFor(saver.save(host, *response));

        state.PauseTiming();
        if (!response || host.list.size() != 1) {
            state.SkipWithError("the subscription was not saved as the profile");
            break;
        }
        rig.polling.stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SignInToSubscriptionSaved)->Unit(benchmark::kMillisecond)->Iterations(7);

VELYN_BENCH_MAIN(int argc, char** argv) {
    return velyn::bench::runWithEventLoop(argc, argv);
}

} // namespace bench_account_figure
