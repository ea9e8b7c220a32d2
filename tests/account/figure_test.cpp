#include "auth_fixture.h"
#include "profile_host.h"
#include "support/async.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace velyn {
namespace {

// The figure: from sign-in through the client information to the subscription saved as the profile,
// against the stand-in backend on loopback. The program adds no waiting of its own; what this measures is
// the requests and the file write.
TEST(Figure, SignInToSubscriptionSaved) {
    test::FakeBackend backend;
    QTemporaryDir folder;
    std::vector<qint64> micros;
    for (int run = 0; run < 7; ++run) {
        test::MemoryStringPreferences preferences;
        test::FlakyCredentialStore credentials;
        test::AccountRig rig({backend.origin()}, preferences, credentials);
        test::await(rig.service.init());
        test::FakeProfileHost host;
        host.folder = folder.path();
        SubscriptionSaver saver;

        QElapsedTimer elapsed;
        elapsed.start();
        ASSERT_TRUE(test::await(
            rig.service.login(QStringLiteral("demo@velyn.example"), QStringLiteral("velyn-demo"))));
        const auto response = test::await(rig.service.fetchSubscription());
        ASSERT_TRUE(response);
        test::await(saver.save(host, *response));
        micros.push_back(elapsed.nsecsElapsed() / 1000);
        ASSERT_EQ(host.list.size(), 1);
        rig.polling.stop();
    }
    std::sort(micros.begin(), micros.end());
    const double median = micros[micros.size() / 2] / 1000.0;
    std::printf(
        "[figure] sign-in -> client information -> subscription saved: median %.2f ms, min %.2f ms, max "
        "%.2f ms over %zu runs\n",
        median, micros.front() / 1000.0, micros.back() / 1000.0, micros.size());
    EXPECT_LT(median, 1000.0);
}

} // namespace
} // namespace velyn
