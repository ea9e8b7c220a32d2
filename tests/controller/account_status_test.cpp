/*
 * Checks how poll replies, direct callbacks and the stored subscription expiry drive the account
 * state. The fixture signs a user in, registers the callbacks and attaches a request counter. Its
 * helper then sets a backend reply, triggers a poll and returns once a request has settled, so
 * tests can read the state straight afterwards. Effects that finish later, such as a proxy stop, a
 * logout or a download, are waited for separately. The expiry tests need no polling: they pin the
 * clock, store a profile and run the initial check directly.
 */
#include "account_rig.h"

#include "common/clock.h"
#include "support/settled_requests.h"

namespace velyn::test {
namespace {

class AccountCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        rig.signIn();
        rig.app.init()._initAccountStatusCallbacks();
        rig.account.api.client()->addInterceptor(settled);
    }

    // One status poll against the stand-in backend, answered with `reply`; the service's callbacks run.
    // The service keeps running between polls, so that it compares each reply with the one before.
    void pollWith(const Json& reply) {
        rig.backend.control({{"cmd", "poll"}, {"reply", reply}});
        rig.backend.forgetRequests();
        // Requests still in flight must settle before the count is taken, or a late one would push
        // it past `before` and end the wait below too early.
        ASSERT_TRUE(spinUntil([&] { return !settled->inFlight(); }, std::chrono::seconds(30)));
        const int before = settled->settled();
        // The first call in a test starts the service; later calls use the resumed lifecycle event
        // to get another poll without a restart, which keeps the previous reply for comparison.
        if (rig.account.polling.isStarted())
            rig.account.polling.didChangeAppLifecycleState(AppLifecycleState::resumed);
        else
            await(rig.account.polling.start());
        ASSERT_TRUE(spinUntil([&] { return settled->settled() > before; }, std::chrono::seconds(30)));
        ASSERT_FALSE(rig.backend.requestsTo(QStringLiteral("/api/client/poll-status")).empty());
    }

    ControllerRig rig;
    std::shared_ptr<SettledRequests> settled = std::make_shared<SettledRequests>();
};

TEST_F(AccountCallbacks, APollThatCallsTheAccountNormalLeavesAnExpiredStateExpired) {
    rig.status.setExpired();
    pollWith({{"is_banned", false}, {"is_expired", false}});
    EXPECT_EQ(rig.status.state(), AccountStatus::expired);

    // The same reply has a different effect here: a normal poll lifts a ban but not an expiry.
    rig.status.setBanned();
    pollWith({{"is_banned", false}, {"is_expired", false}});
    EXPECT_EQ(rig.status.state(), AccountStatus::normal);
}

TEST_F(AccountCallbacks, ABannedPollOverridesAnExpiredStateAndStopsTheProxy) {
    rig.status.setExpired();
    rig.markRunning();

    pollWith({{"is_banned", true}});

    EXPECT_EQ(rig.status.state(), AccountStatus::banned);
    // The state is already set when the poll returns, but the stop may still be under way, hence
    // the wait.
    EXPECT_TRUE(spinUntil([&] { return !rig.isRunning(); }));
}

TEST_F(AccountCallbacks, AnExpiredPollWhileStoppedOnlySetsTheState) {
    pollWith({{"is_expired", true}});

    EXPECT_EQ(rig.status.state(), AccountStatus::expired);
    EXPECT_FALSE(rig.isRunning());
    EXPECT_TRUE(rig.host.notices.isEmpty());
}

TEST_F(AccountCallbacks, AForcedLogoutSignsTheUserOut) {
    pollWith({{"force_logout_at", "2026-01-01T00:00:00Z"}});
    ASSERT_TRUE(rig.account.service.user()) << "the first marker is only remembered";

    pollWith({{"force_logout_at", "2026-02-01T00:00:00Z"}});

    EXPECT_TRUE(spinUntil([&] { return !rig.account.service.user(); }));
}

TEST_F(AccountCallbacks, AChangedSubscriptionIsFetchedAgain) {
    rig.serveSubscription(QString::fromUtf8(kGoodYaml));
    // The first hash only sets the baseline, so nothing is downloaded until "b" differs from "a".
    pollWith({{"sub_content_hash", "a"}});
    ASSERT_EQ(rig.subscriptionDownloads(), 0);

    pollWith({{"sub_content_hash", "b"}});

    EXPECT_TRUE(spinUntil([&] { return rig.subscriptionDownloads() == 1 && rig.profiles().size() == 1; }))
        << rig.subscriptionDownloads() << " downloads, " << rig.profiles().size() << " profiles, notices: "
        << rig.host.notices.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(AccountCallbacks, TheBackendClientAndTheSessionCheckReportToo) {
    rig.account.api.onExpired();
    EXPECT_EQ(rig.status.state(), AccountStatus::expired);
    // Ignored because the state is expired; the same call further down, made while banned, does
    // return it to normal.
    rig.sessionCheck.onNormal();
    EXPECT_EQ(rig.status.state(), AccountStatus::expired);
    rig.sessionCheck.onBanned();
    EXPECT_EQ(rig.status.state(), AccountStatus::banned);
    rig.sessionCheck.onNormal();
    EXPECT_EQ(rig.status.state(), AccountStatus::normal);
    rig.account.api.onBanned();
    EXPECT_EQ(rig.status.state(), AccountStatus::banned);
}

struct ExpiryCase {
    const char* name;
    std::optional<qint64> expireOffsetSeconds; // from now; none: no subscription information
    bool absolute;                             // the value is the expiry itself
    AccountStatus expected;
};

void PrintTo(const ExpiryCase& c, std::ostream* os) {
    *os << c.name;
}

class InitialExpiry : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(InitialExpiry, FollowsTheStoredExpiry) {
    const ExpiryCase& c = GetParam();
    ControllerRig rig;
    const qint64 now = 1'800'000'000;
    // The clock takes microseconds, so the seconds are multiplied by a million; the product,
    // 1.8e15, fits in 64 bits.
    ManualClock clock(now * 1'000'000);
    ScopedClock scope(clock);
    Profile profile = profileWith(1, QStringLiteral("Velyn"));
    // Tests whether a value is present, not whether it is non-zero, so the "Zero" case still
    // stores an expiry of 0.
    if (c.expireOffsetSeconds) {
        SubscriptionInfo info;
        // With the offset -1 this stores 1'799'999'999, one second before the pinned time; an
        // absolute -5 is stored unchanged.
        info.expire = c.absolute ? *c.expireOffsetSeconds : now + *c.expireOffsetSeconds;
        profile.subscriptionInfo = info;
    }
    rig.setProfiles({profile}, 1);

    rig.app.init()._checkInitialAccountStatus();

    EXPECT_EQ(rig.status.state(), c.expected);
}

// Zero and negative expiries lie before the pinned time yet count as normal, so only a positive
// past value means expired. Case names become part of the test names, so they must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cases, InitialExpiry,
                         ::testing::Values(ExpiryCase{"NoInformation", std::nullopt, true,
                                                      AccountStatus::normal},
                                           ExpiryCase{"Zero", 0, true, AccountStatus::normal},
                                           ExpiryCase{"Negative", -5, true, AccountStatus::normal},
                                           ExpiryCase{"OneSecondAgo", -1, false, AccountStatus::expired},
                                           ExpiryCase{"InAMinute", 60, false, AccountStatus::normal}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InitialExpiryWithoutProfile, LeavesTheStateNormal) {
    ControllerRig rig;
    rig.app.init()._checkInitialAccountStatus();
    EXPECT_EQ(rig.status.state(), AccountStatus::normal);
}

} // namespace
} // namespace velyn::test
