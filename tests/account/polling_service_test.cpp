#include "account/api_client.h"
#include "account/polling_service.h"
#include "common/clock.h"
#include "fake_backend.h"
#include "fakes.h"
#include "state/account_providers.h"
#include "support/async.h"
#include "support/settled_requests.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;
using test::FakeBackend;

class PollingTest : public ::testing::Test {
protected:
    PollingTest()
        : resolver({backend.origin()}, store.opener())
        , api(resolver, {300ms, 300ms, 300ms})
        , polling(api, 1ms) { // one server second lasts a millisecond here
        api.init(account);
        api.client()->addInterceptor(settled);
        polling.onBanned = [this] { calls << "banned"; };
        polling.onExpired = [this] { calls << "expired"; };
        polling.onForceLogout = [this] { calls << "forceLogout"; };
        polling.onNormal = [this] { calls << "normal"; };
        polling.onSubscriptionChanged = [this] { calls << "subscriptionChanged"; };
    }
    ~PollingTest() override { polling.stop(); }

    void reply(Json body) { backend.control({{"cmd", "poll"}, {"reply", std::move(body)}}); }
    size_t polls() { return backend.requestsTo("/api/client/poll-status").size(); }

    // One more poll, as on coming back to the foreground; waits for its answer to be handled. The timer is
    // stopped first, so that the request settled next is this poll's.
    void pollAgain() {
        polling.didChangeAppLifecycleState(AppLifecycleState::hidden);
        ASSERT_TRUE(test::spinUntil([&] { return !settled->inFlight(); }, 30s));
        const int before = settled->settled();
        polling.didChangeAppLifecycleState(AppLifecycleState::resumed);
        ASSERT_TRUE(test::spinUntil([&] { return settled->settled() > before; }, 30s));
    }

    FakeBackend backend;
    test::MemoryStringPreferences store;
    test::FakeAuthService account;
    EndpointResolver resolver;
    ApiClient api;
    PollingService polling;
    QStringList calls;
    std::shared_ptr<test::SettledRequests> settled = std::make_shared<test::SettledRequests>();
};

TEST_F(PollingTest, TheServersIntervalHintIsClampedAndOnlyWholeNumbersCount) {
    const std::pair<Json, int> cases[] = {
        {30, 60}, {7200, 1800}, {120.0, 1800}, {"120", 1800}, {600, 600}, {nullptr, 600},
    };
    for (const auto& [hint, expected] : cases) {
        reply({{"next_poll_seconds", hint}});
        polling.stop(); // the interval survives a stop
        test::await(polling.start());
        EXPECT_EQ(polling.intervalSeconds(), expected) << hint.dump();
    }
}

TEST_F(PollingTest, MarkersAreComparedFromTheSecondAnswerOn) {
    reply({{"force_logout_at", "a"}, {"sub_content_hash", "h1"}});
    test::await(polling.start());
    EXPECT_EQ(calls, QStringList{"normal"});

    reply({{"force_logout_at", "b"}, {"sub_content_hash", "h2"}});
    pollAgain();
    EXPECT_EQ(calls, QStringList({"normal", "forceLogout", "subscriptionChanged", "normal"}));

    calls.clear();
    reply({{"force_logout_at", nullptr}, {"sub_content_hash", "h2"}});
    pollAgain();
    reply({{"force_logout_at", "c"}}); // null before: no change seen; the hash is now absent
    pollAgain();
    EXPECT_EQ(calls, QStringList({"normal", "normal"}));
}

TEST_F(PollingTest, BannedAndExpiredShortCutTheRest) {
    reply({{"is_banned", true}, {"is_expired", true}, {"force_logout_at", "x"}});
    test::await(polling.start());
    reply({{"is_expired", true}, {"force_logout_at", "y"}});
    pollAgain();
    reply({{"force_logout_at", "z"}});
    pollAgain();
    // The markers were neither compared nor recorded while banned or expired.
    EXPECT_EQ(calls, QStringList({"banned", "expired", "normal"}));
}

TEST_F(PollingTest, BadAnswersChangeNothingAndAreLogged) {
    test::AccountLogCapture log;
    reply({{"force_logout_at", 17}, {"next_poll_seconds", 90}});
    test::await(polling.start());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(log.contains("poll-status failed: "));
    EXPECT_EQ(polling.intervalSeconds(), 90); // the hint came before the bad marker

    backend.scenario("/api/client/poll-status", {{"status", 500}, {"body", R"({"next_poll_seconds":600})"}});
    pollAgain();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(polling.intervalSeconds(), 90);
}

TEST_F(PollingTest, TheTimerPollsOnlyInTheForeground) {
    reply({{"next_poll_seconds", 60}}); // 60 ms here
    test::await(polling.start());
    EXPECT_TRUE(test::spinUntil([&] { return polls() >= 3; }));

    // Hidden while a poll is under way: the timer stops, and the poll's late answer, whose new interval is
    // taken, arms nothing. A stopped timer polls no more.
    reply({{"next_poll_seconds", 90}});
    polling.didChangeAppLifecycleState(AppLifecycleState::resumed);
    polling.didChangeAppLifecycleState(AppLifecycleState::hidden);
    EXPECT_FALSE(polling.isTimerRunning());
    ASSERT_TRUE(test::spinUntil([&] { return polling.intervalSeconds() == 90; }, 30s));
    EXPECT_FALSE(polling.isTimerRunning());

    polling.didChangeAppLifecycleState(AppLifecycleState::inactive);
    EXPECT_FALSE(polling.isTimerRunning());

    polling.didChangeAppLifecycleState(AppLifecycleState::resumed);
    EXPECT_TRUE(polling.isTimerRunning());

    // Stopped while a poll is under way: the same.
    reply({{"next_poll_seconds", 120}});
    polling.didChangeAppLifecycleState(AppLifecycleState::resumed);
    polling.stop();
    EXPECT_FALSE(polling.isTimerRunning());
    ASSERT_TRUE(test::spinUntil([&] { return polling.intervalSeconds() == 120; }, 30s));
    EXPECT_FALSE(polling.isTimerRunning());
}

TEST_F(PollingTest, ComingBackToTheForegroundPollsAtOnce) {
    // A minute a server second: the first tick is an hour away at the least, so a poll seen after coming
    // back is the one made at once.
    PollingService hourly(api, std::chrono::minutes(1));
    test::await(hourly.start());
    hourly.didChangeAppLifecycleState(AppLifecycleState::hidden);
    ASSERT_TRUE(test::spinUntil([&] { return !settled->inFlight(); }, 30s));
    const size_t hidden = polls();

    hourly.didChangeAppLifecycleState(AppLifecycleState::resumed);
    EXPECT_TRUE(test::spinUntil([&] { return polls() == hidden + 1; }, 30s));
    EXPECT_TRUE(hourly.isTimerRunning());
    hourly.stop();
}

TEST(AccountStatus, SettersAndTheRefreshAllowance) {
    ManualClock clock = ManualClock::atMillis(1'700'000'000'000);
    const ScopedClock scoped(clock);
    AccountStatusNotifier notifier;
    EXPECT_EQ(notifier.state(), AccountStatus::normal);
    int told = 0;
    const auto subscription = notifier.listen([&told](AccountStatus, AccountStatus) { ++told; });
    EXPECT_EQ(notifier.setExpired(), AccountStatus::expired);
    EXPECT_EQ(notifier.setExpired(), AccountStatus::expired);
    EXPECT_EQ(told, 1);

    for (int i = 0; i < 10; ++i) {
        notifier.recordRefresh();
        clock.advanceMillis(1000);
    }
    EXPECT_FALSE(notifier.canRefresh());
    EXPECT_EQ(notifier.remainingRefreshes(), 0);
    clock.setMillis(1'700'000'000'000 + 3600 * 1000 + 1);
    EXPECT_TRUE(notifier.canRefresh());
    EXPECT_EQ(notifier.remainingRefreshes(), 1);
}

} // namespace
} // namespace velyn
