#include "account_rig.h"

#include "account/subscription_profile.h"
#include "common/clock.h"
#include "support/running_clock.h"

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

// Compared with the shown notices as a whole. A lost connection, a cut-off download and a
// configuration refused by the core all show this same text.
const QString kRefreshFailed =
    QStringLiteral("Couldn't refresh subscription. Using the last config for now.");

// A fresh subscription text per call, so that the store never skips a save as "same as last time".
QString freshYaml() {
    // Counts on through the whole test process, so texts differ between tests too. The number goes
    // into a YAML comment on a line of its own, which leaves the configuration's meaning as it
    // was.
    static int serial = 0;
    return QString::fromUtf8(kGoodYaml) + QStringLiteral("# serial %1\n").arg(++serial);
}

class SubscriptionRefresh : public ::testing::Test {
protected:
    // The served text is kept in yaml. Tests that serve another one later still compare the file
    // with yaml, to show that the first configuration stayed. Signing in also stops the status
    // polling, so it does not interfere with the state a test looks at.
    void SetUp() override {
        rig.signIn();
        yaml = freshYaml();
        rig.serveSubscription(yaml);
    }

    ControllerRig rig;
    QString yaml;
};

TEST_F(SubscriptionRefresh, SavesTheSubscriptionAsTheOneProfileAndSetsTheAccountNormal) {
    // Starting from expired makes the normal state checked below a result of the refresh.
    rig.status.setExpired();
    await(rig.app.init().refreshSubscriptionNow());

    ASSERT_EQ(rig.profiles().size(), 1);
    const Profile saved = rig.profiles().first();
    EXPECT_EQ(saved.label, QStringLiteral("Velyn"));
    EXPECT_EQ(rig.currentId(), saved.id);
    ASSERT_TRUE(saved.subscriptionInfo);
    EXPECT_EQ(saved.subscriptionInfo->expire, 1893456000);
    EXPECT_EQ(ControllerRig::read(rig.profileFile(saved.id)), yaml.toUtf8());
    EXPECT_EQ(rig.status.state(), AccountStatus::normal);
    EXPECT_TRUE(rig.temporaryFiles().isEmpty());
}

TEST_F(SubscriptionRefresh, KeepsTheCurrentProfileInPlaceAndDeletesTheOthers) {
    Profile kept = profileWith(7, QStringLiteral("Mine"));
    kept.selectedMap.insert(QStringLiteral("Proxy"), QStringLiteral("node-a"));
    // The current profile is second in the list, so keeping simply the first one would fail the
    // test.
    rig.setProfiles({profileWith(5, QStringLiteral("Old")), kept}, 7);
    // Profile 5 gets a real file and folder; without them the wait at the end would be fulfilled
    // at once and prove nothing.
    rig.writeProfileFile(5, "old: true\n");
    QDir().mkpath(rig.providersFolder(5));

    await(rig.app.init().refreshSubscriptionNow());

    ASSERT_EQ(rig.profiles().size(), 1);
    const Profile saved = rig.profiles().first();
    EXPECT_EQ(saved.id, 7);
    // The user's choice survives; the groups loaded after the apply may add selections of their own.
    EXPECT_EQ(saved.selectedMap.value(QStringLiteral("Proxy")), QStringLiteral("node-a"));
    EXPECT_EQ(rig.currentId(), 7);
    EXPECT_EQ(ControllerRig::read(rig.profileFile(7)), yaml.toUtf8());
    // The other profile's file and the core's folder for it go once its clean-up has run.
    EXPECT_TRUE(spinUntil(
        [&] { return !QFile::exists(rig.profileFile(5)) && !QDir(rig.providersFolder(5)).exists(); }));
}

TEST_F(SubscriptionRefresh, AManualRefreshRunsAtMostOnceIn30Seconds) {
    // Behind the real clock, so that identifiers made meanwhile never run ahead of it.
    ManualClock clock(Clock::instance().nowMicros() - 600'000'000);
    // The clock starts 600'000'000 microseconds, or 10 minutes, back, and the steps below add up
    // to 30 seconds, so it stays behind the real one.
    ScopedClock scope(clock);

    await(rig.app.init().refreshSubscriptionManually());
    EXPECT_EQ(rig.subscriptionDownloads(), 1);

    clock.advanceMillis(29'999);
    await(rig.app.init().refreshSubscriptionManually());
    EXPECT_EQ(rig.subscriptionDownloads(), 1) << "29.999 s after the first one a manual refresh does nothing";

    // 29,999 ms and 1 ms make exactly 30 seconds, so the limit ends at that moment and not after
    // it. The skipped attempt in between must not start the 30 seconds anew, or this refresh would
    // be skipped too.
    clock.advanceMillis(1);
    await(rig.app.init().refreshSubscriptionManually());
    EXPECT_EQ(rig.subscriptionDownloads(), 2) << "30 s after the first one it runs again";

    // The immediate refresh after a purchase knows no such limit.
    await(rig.app.init().refreshSubscriptionNow());
    EXPECT_EQ(rig.subscriptionDownloads(), 3);
}

TEST_F(SubscriptionRefresh, AFailedManualRefreshStillCountsForTheLimit) {
    ManualClock clock(Clock::instance().nowMicros() - 600'000'000);
    ScopedClock scope(clock);
    rig.backend.scenario(QStringLiteral("/sub/sub-demo"), {{"status", 500}, {"times", 1}});

    await(rig.app.init().refreshSubscriptionManually());
    clock.advanceMillis(10'000);
    await(rig.app.init().refreshSubscriptionManually());

    // The one request is the failed one. A second would mean that only successful refreshes start
    // the 30 seconds, or that status 500 is tried again at once.
    EXPECT_EQ(rig.subscriptionDownloads(), 1);
}

TEST_F(SubscriptionRefresh, AnUnauthorisedSubscriptionSignsTheUserOut) {
    // Status 404 at the subscription address counts as unauthorised and ends the session without a
    // message; 403 means a banned account, as the cases of InvalidAccount show.
    rig.backend.scenario(QStringLiteral("/sub/sub-demo"), {{"status", 404}});

    await(rig.app.init().refreshSubscriptionNow());

    EXPECT_FALSE(rig.account.service.user());
    EXPECT_EQ(rig.account.service.status(), AuthStatus::unauthenticated);
    EXPECT_TRUE(rig.host.notices.isEmpty());
}

struct InvalidAccountCase {
    const char* name;
    Json backendChange; // a control command, or a scenario for the subscription address
    // Chooses how backendChange is sent: true makes it the answer of the subscription address,
    // false a command that changes the account itself.
    bool isScenario;
    AccountStatus expected;
};

// GoogleTest finds this function through the namespace of its argument and prints the case's name
// in messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const InvalidAccountCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the signed-in fixture with the case table. SetUp runs anew for each case, so one case's
// backend change does not reach the next.
class InvalidAccount : public SubscriptionRefresh,
                       public ::testing::WithParamInterface<InvalidAccountCase> {};

TEST_P(InvalidAccount, SetsTheAccountStateAndStopsTheRunningProxy) {
    const InvalidAccountCase& c = GetParam();
    if (c.isScenario)
        rig.backend.scenario(QStringLiteral("/sub/sub-demo"), c.backendChange);
    else
        rig.backend.control(c.backendChange);
    rig.setProfiles({profileWith(3, QStringLiteral("Velyn"))}, 3);
    // Only sets the run time in the state, from which isRunning is derived; no traffic flows in
    // this test.
    rig.markRunning();

    await(rig.app.init().refreshSubscriptionNow());

    EXPECT_EQ(rig.status.state(), c.expected);
    // The stop may finish after the awaited refresh, so the state is polled instead of read once.
    EXPECT_TRUE(spinUntil([&] { return !rig.isRunning(); })) << "the proxy keeps running";
    EXPECT_EQ(rig.profiles().size(), 1) << "the profile stays";
}

// The disabled account also has no active plan and still has to end as banned, so being disabled
// outweighs the missing plan. The names become parts of the test names and may hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidAccount,
    ::testing::Values(
        InvalidAccountCase{"SubscriptionRefused", {{"status", 403}}, true, AccountStatus::banned},
        InvalidAccountCase{"SubscriptionDisabled",
                           {{"cmd", "account"}, {"active", false}, {"enabled", false}},
                           false,
                           AccountStatus::banned},
        InvalidAccountCase{
            "NoActivePlan", {{"cmd", "account"}, {"active", false}}, false, AccountStatus::expired}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SubscriptionRefresh, AnInvalidAccountWithTheProxyStoppedChangesOnlyTheState) {
    rig.backend.control({{"cmd", "account"}, {"active", false}});

    await(rig.app.init().refreshSubscriptionNow());

    EXPECT_EQ(rig.status.state(), AccountStatus::expired);
    EXPECT_FALSE(rig.isRunning());
    // SetUp serves a good subscription, so the empty list shows that nothing is saved for an
    // account without a plan.
    EXPECT_TRUE(rig.profiles().isEmpty());
}

TEST_F(SubscriptionRefresh, ANetworkFailureKeepsTheLastConfigurationAndSaysSoOnce) {
    await(rig.app.init().refreshSubscriptionNow());
    const QList<Profile> before = rig.profiles();
    ASSERT_EQ(before.size(), 1);
    rig.markRunning();
    // Created after the first, successful refresh, so the counts below cover only the failing one.
    LevelLog log;

    // A new text is served along with the dropped connection. If it got through after all, the
    // file would no longer equal yaml.
    rig.serveSubscription(freshYaml());
    rig.backend.scenario(QStringLiteral("/sub/sub-demo"), {{"drop", true}});
    await(rig.app.init().refreshSubscriptionNow());

    EXPECT_EQ(rig.profiles(), before);
    EXPECT_EQ(ControllerRig::read(rig.profileFile(before.first().id)), yaml.toUtf8());
    EXPECT_TRUE(rig.isRunning());
    EXPECT_EQ(rig.status.state(), AccountStatus::normal);
    EXPECT_EQ(rig.host.notices, QStringList{kRefreshFailed});
    EXPECT_EQ(log.count(QStringLiteral("refreshSubscription soft-fail (network): "), LogLevel::warning), 1);
}

TEST_F(SubscriptionRefresh, ATrickleOrAnEndlessSubscriptionIsCutOffAndTheLastConfigurationStays) {
    await(rig.app.init().refreshSubscriptionNow());
    const QList<Profile> before = rig.profiles();
    ASSERT_EQ(before.size(), 1);
    // One byte per (program) second, never quiet for long; and a body that never ends.
    const RunningClock clock(1000ms);
    // Each is cut off by its own limit: the trickle by the overall time, the endless body by the size.
    const std::pair<Json, QString> cases[] = {
        {Json{{"dripMs", 10}, {"times", 1}}, QStringLiteral("too slowly")},
        {Json{{"endless", true}, {"times", 1}}, QStringLiteral("far more data")},
    };
    for (const auto& [sender, cutOffBy] : cases) {
        SCOPED_TRACE(sender.dump());
        // The message host belongs to the rig and lives through both rounds, so its notices are
        // cleared by hand; the log is new in each round.
        rig.host.notices.clear();
        LevelLog log;
        rig.serveSubscription(freshYaml());
        rig.backend.scenario(QStringLiteral("/sub/sub-demo"), sender);

        await(rig.app.init().refreshSubscriptionNow());

        // Tells the two limits apart. An endless body stopped by the time limit would leave the
        // same profile, file and notice, and only this line would notice.
        EXPECT_EQ(log.count(cutOffBy, LogLevel::warning), 1) << "not cut off by its own limit";
        EXPECT_EQ(rig.profiles(), before);
        EXPECT_EQ(ControllerRig::read(rig.profileFile(before.first().id)), yaml.toUtf8());
        EXPECT_EQ(rig.host.notices, QStringList{kRefreshFailed});
        EXPECT_EQ(log.count(QStringLiteral("refreshSubscription soft-fail (network): "), LogLevel::warning), 1);
    }
}

TEST_F(SubscriptionRefresh, ARefusedSubscriptionLeavesTheStoredProfileAndNoTemporaryFile) {
    await(rig.app.init().refreshSubscriptionNow());
    const QList<Profile> before = rig.profiles();
    ASSERT_EQ(before.size(), 1);
    LevelLog log;

    // This text is a list at the top level, which the core refuses. The download itself succeeds,
    // so the failure comes from the check of the configuration.
    rig.serveSubscription(QString::fromUtf8(kRefusedYaml));
    await(rig.app.init().refreshSubscriptionNow());

    EXPECT_EQ(rig.profiles(), before);
    EXPECT_EQ(ControllerRig::read(rig.profileFile(before.first().id)), yaml.toUtf8());
    EXPECT_TRUE(rig.temporaryFiles().isEmpty()) << rig.temporaryFiles().join(", ").toStdString();
    EXPECT_EQ(rig.host.notices, QStringList{kRefreshFailed});
    // A refused configuration is logged as an error, a network failure as a soft-fail warning,
    // though the user reads the same message. It says nothing about the account, so the state
    // stays normal.
    EXPECT_EQ(log.count(QStringLiteral("refreshSubscription failed: "), LogLevel::error), 1);
    EXPECT_EQ(rig.status.state(), AccountStatus::normal);
}

TEST_F(SubscriptionRefresh, AnEmptySubscriptionChangesNothing) {
    // A successful refresh would set the state to normal, so expired at the end shows that an
    // empty answer does not count as one.
    rig.status.setExpired();
    rig.serveSubscription(QString());

    await(rig.app.init().refreshSubscriptionNow());

    EXPECT_TRUE(rig.profiles().isEmpty());
    EXPECT_EQ(rig.status.state(), AccountStatus::expired);
    EXPECT_TRUE(rig.host.notices.isEmpty());
}

TEST_F(SubscriptionRefresh, ARefreshAfterAPurchaseLiftsTheExpiry) {
    // Here the expiry comes from a refresh that asks the backend, not from setExpired, so both
    // changes of state take the same path.
    rig.backend.control({{"cmd", "account"}, {"active", false}});
    await(rig.app.init().refreshSubscriptionNow());
    ASSERT_EQ(rig.status.state(), AccountStatus::expired);

    rig.backend.control({{"cmd", "account"}, {"active", true}});
    await(rig.app.init().refreshSubscriptionNow());

    EXPECT_EQ(rig.status.state(), AccountStatus::normal);
    ASSERT_EQ(rig.profiles().size(), 1);
    EXPECT_EQ(ControllerRig::read(rig.profileFile(rig.profiles().first().id)), yaml.toUtf8());
}

TEST_F(SubscriptionRefresh, AForcedRefreshSavesTheSameTextAgain) {
    await(rig.app.init().refreshSubscriptionNow());
    ASSERT_EQ(rig.profiles().size(), 1);
    const qint64 id = rig.profiles().first().id;
    // Changed behind the program's back: only a save that really happens puts the text back.
    rig.writeProfileFile(id, "changed: true\n");

    // The backend still serves the text of the first refresh, the very case that freshYaml avoids
    // elsewhere. An immediate refresh has to write it even so.
    await(rig.app.init().refreshSubscriptionNow());

    EXPECT_EQ(ControllerRig::read(rig.profileFile(id)), yaml.toUtf8());
}

// Uses a rig of its own because the fixture would already have signed in.
TEST(SubscriptionRefreshSignedOut, TheStartUpRefreshNeedsASignedInUser) {
    ControllerRig rig;
    await(rig.app.init()._forceFreshSubscriptionOnStartup());
    EXPECT_EQ(rig.subscriptionDownloads(), 0);

    rig.signIn();
    rig.serveSubscription(freshYaml());
    // The call made while signed out must not count as the start-up refresh being done, or this
    // one would download nothing.
    await(rig.app.init()._forceFreshSubscriptionOnStartup());
    EXPECT_EQ(rig.subscriptionDownloads(), 1);
    EXPECT_EQ(rig.profiles().size(), 1);
}

} // namespace
} // namespace velyn::test
