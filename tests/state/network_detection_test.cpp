/*
 * Drives the network detection inside a provider container, with lookups, node switches and
 * notices replaced by ports that the fixture controls. A check calls checkIp, which waits on a
 * Lookup until the test answers it by index. The outcome is then read from the provider's state,
 * the recorded messages and the number of failovers. Tests go through the debounced startCheck or
 * start a check directly with check(). The debouncer runs in real time, so whatever depends on it
 * is awaited by spinning.
 */
#include "common/clock.h"
#include "common/completer.h"
#include "state/app_state_providers.h"
#include "state/network_detection.h"
#include "support/async.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;
using test::spinUntil;

constexpr auto kDebounce = 30ms;

// Tells the user that the current node is unavailable and to pick another. It is the last notice
// when no switch succeeds.
const QString kUnavailable = QStringLiteral("当前节点不可用，请切换其他节点");
// Announces an automatic switch, so it comes before the outcome of the failover and is absent when
// no failover is allowed.
const QString kSwitching = QStringLiteral("当前节点不通，正在自动换节点…");

// One lookup the test answers by hand; a cancelled lookup answers "cancelled" as the real one does.
struct Lookup {
    // Kept so that a test can see whether the detection cancelled this lookup, even when the
    // lookup ignores it.
    CancelToken token;
    Completer<Result<IpInfo>> answer;
};

const IpInfo kAddress{QStringLiteral("203.0.113.7"), QStringLiteral("JP")};

// Member order matters here. The container is declared last and so destroyed first, while the
// debouncer, the lookups and the flags that its ports reach through this still exist. The flags
// are read when a port runs, not when it is built, so a test may set them after construction.
class NetworkDetectionTest : public ::testing::Test {
protected:
    NetworkDetectionTest() {
        clock.setMillis(1'700'000'000'000);
        NetworkDetectionPorts ports;
        ports.checkIp = [this](CancelToken token) -> QCoro::Task<Result<IpInfo>> {
            // Shared between the lookups list, the cancel callback and the waiting coroutine, so
            // clearing the list does not destroy an answer that a check still waits for.
            auto lookup = std::make_shared<Lookup>(Lookup{token, {}});
            lookups.push_back(lookup);
            token.whenCancelled(&context, [this, lookup] {
                // With honourCancel off, a cancelled lookup stays open and the test can answer it
                // late, after a newer check has finished.
                if (honourCancel)
                    lookup->answer.complete(Result<IpInfo>::error(QStringLiteral("cancelled")));
            });
            // Each lookup starts a millisecond after the one before.
            clock.advanceMillis(1);
            Result<IpInfo> result = co_await lookup->answer;
            co_return result;
        };
        ports.canFailover = [this] { return failoverAllowed; };
        ports.failover = [this]() -> QCoro::Task<std::optional<QString>> {
            ++failovers;
            // Stopping happens inside the switch, before it returns a node, so the detection finds
            // the proxy stopped when it resumes with a successful result.
            if (stopDuringSwitch)
                setRunning(false);
            if (failoverThrows)
                throw std::runtime_error("no node answers");
            co_return switchedTo;
        };
        ports.showNotifier = [this](const QString& text) { messages << text; };
        ports.debounce = kDebounce;
        // The detection uses the fixture's own debouncer, which lets letTheDebouncePass line up
        // its call behind the detection's requests.
        ports.debouncer = &debouncer;
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            networkDetectionProvider.overrideWith([ports](ProviderContainer& owner) {
                return std::make_unique<NetworkDetection>(owner, ports);
            }),
        });
        // Start-up counts as finished from here on. Without this a requested check would make no
        // lookup, as the first test shows.
        container->notifier(initProvider).setState(true);
    }

    NetworkDetection& detection() { return container->notifier(networkDetectionProvider); }
    NetworkDetectionState state() { return container->read(networkDetectionProvider); }
    void setRunning(bool running) {
        // Running means that a run time is present; the value 1000 itself is not checked.
        container->notifier(runTimeProvider).setState(running ? std::optional<qint64>(1000) : std::nullopt);
    }
    // Starts a check at once, as the debounced request does when it fires.
    void check() { pending.push_back(detection()._checkIp()); }

    // Runs a call of the debounce time on a tag of the debouncer's own, armed now: once it has run, a
    // request debounced before it would have run too.
    void letTheDebouncePass() {
        bool passed = false;
        debouncer.call(FunctionTag::updateConfig, [&] { passed = true; }, kDebounce);
        // The minute is only an upper limit, as spinning ends once passed is set. A failed ASSERT
        // here leaves this helper but not the calling test.
        ASSERT_TRUE(spinUntil([&] { return passed; }, std::chrono::minutes(1)));
    }
    // Completing the answer resumes the waiting check before this returns, which is why tests read
    // the state on the next line. An index whose lookup has not started makes at() throw.
    void answer(std::size_t index, Result<IpInfo> result) {
        lookups.at(index)->answer.complete(std::move(result));
    }

    ManualClock clock;
    ScopedClock scopedClock{clock};
    QObject context;
    Debouncer debouncer;
    std::vector<std::shared_ptr<Lookup>> lookups;
    std::vector<QCoro::Task<void>> pending;
    QStringList messages;
    bool failoverAllowed = true;
    bool failoverThrows = false;
    bool stopDuringSwitch = false;
    bool honourCancel = true;
    std::optional<QString> switchedTo;
    int failovers = 0;
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(NetworkDetectionTest, NothingIsLookedUpBeforeStartUpHasFinished) {
    container->notifier(initProvider).setState(false);
    detection().startCheck();
    // Without this wait an empty list would only show that the debounce time had not run out yet.
    letTheDebouncePass();
    EXPECT_TRUE(lookups.empty());
    EXPECT_EQ(state(), (NetworkDetectionState{true, std::nullopt}));
}

TEST_F(NetworkDetectionTest, RequestsWithinTheDebounceTimeMakeOneLookup) {
    detection().startCheck();
    detection().startCheck();
    ASSERT_TRUE(spinUntil([&] { return !lookups.empty(); }));
    // The first lookup has already started, so a second one from the other request would appear
    // within this further wait.
    letTheDebouncePass();
    EXPECT_EQ(lookups.size(), 1u);
    EXPECT_EQ(state(), (NetworkDetectionState{true, std::nullopt})) << "checking while the lookup runs";

    answer(0, Result<IpInfo>::success(kAddress));
    EXPECT_EQ(state(), (NetworkDetectionState{false, kAddress}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(NetworkDetectionTest, WhileStoppedAKnownAddressIsLookedUpOnlyOnce) {
    check();
    answer(0, Result<IpInfo>::success(kAddress));
    check();
    EXPECT_EQ(lookups.size(), 1u) << "stopped before and now, address known";
    EXPECT_EQ(state(), (NetworkDetectionState{false, kAddress}));

    // A running check looks up again although the address is known, which gives lookup 1. After
    // the stop the previous check was a running one, so lookup 2 starts as well: three in all.
    setRunning(true);
    check();
    answer(1, Result<IpInfo>::success(kAddress));
    setRunning(false);
    check();
    EXPECT_EQ(lookups.size(), 3u) << "the previous check ran with the proxy running";
}

TEST_F(NetworkDetectionTest, NoAddressWhileStoppedIsOnlyShown) {
    check();
    // The empty result is a finished lookup that found no address. It ends the checking state,
    // unlike the "cancelled" error, which leaves it on.
    answer(0, Result<IpInfo>{});
    EXPECT_EQ(state(), (NetworkDetectionState{false, std::nullopt}));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(failovers, 0);
}

TEST_F(NetworkDetectionTest, NoAddressWhileRunningSwitchesTheNodeAndChecksAgain) {
    setRunning(true);
    switchedTo = QStringLiteral("🇯🇵 Tokyo 02");
    check();
    answer(0, Result<IpInfo>{});
    EXPECT_EQ(failovers, 1);
    EXPECT_EQ(messages, (QStringList{kSwitching, QStringLiteral("已自动切换到 🇯🇵 Tokyo 02")}));
    EXPECT_EQ(state(), (NetworkDetectionState{true, std::nullopt})) << "checking again";
    // The follow-up check does not start within answer(), so its lookup has to be waited for
    // before index 1 exists.
    ASSERT_TRUE(spinUntil([&] { return lookups.size() == 2; })) << "a fresh check follows the switch";
    answer(1, Result<IpInfo>::success(kAddress));
    EXPECT_EQ(state(), (NetworkDetectionState{false, kAddress}));
}

TEST_F(NetworkDetectionTest, NoAddressWhileRunningWithoutASwitchTellsTheUser) {
    struct Case {
        const char* name;
        bool allowed;
        bool throws;
        std::optional<QString> node;
        bool stopsDuringSwitch;
        QStringList expected;
    };
    // Only the first case lacks the switching notice, because no failover is tried. In the last
    // one the failover does return a node, but the stop during the switch makes it count as
    // unavailable.
    const std::vector<Case> cases{
        {"no switch allowed", false, false, std::nullopt, false, {kUnavailable}},
        {"the switch finds no node", true, false, std::nullopt, false, {kSwitching, kUnavailable}},
        {"the switch fails", true, true, std::nullopt, false, {kSwitching, kUnavailable}},
        {"the proxy stops during the switch",
         true,
         false,
         QStringLiteral("n"),
         true,
         {kSwitching, kUnavailable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // The same detection serves all cases, so the list is emptied to make index 0 the lookup
        // of this round.
        lookups.clear();
        failoverAllowed = c.allowed;
        failoverThrows = c.throws;
        switchedTo = c.node;
        stopDuringSwitch = c.stopsDuringSwitch;
        // Set again in each round, so that a case which stops the proxy does not change the start
        // of one placed after it.
        setRunning(true);
        check();
        answer(0, Result<IpInfo>{});
        EXPECT_EQ(messages, c.expected);
        EXPECT_EQ(state(), (NetworkDetectionState{false, std::nullopt}));
        letTheDebouncePass();
        EXPECT_EQ(lookups.size(), 1u) << "no new check";
    }
}

// The second check cancels lookup 0, which answers "cancelled" at once. Had the older check acted
// on that as a result, the state would no longer be the newer check's.
TEST_F(NetworkDetectionTest, ACheckOvertakenByANewerOneLeavesTheNewerState) {
    check();
    check();
    ASSERT_EQ(lookups.size(), 2u);
    EXPECT_TRUE(lookups[0]->token.isCancelled()) << "the newer check cancels the older lookup";
    EXPECT_EQ(state(), (NetworkDetectionState{true, std::nullopt}))
        << "the older cancelled lookup changed nothing";
    answer(1, Result<IpInfo>::success(kAddress));
    EXPECT_EQ(state(), (NetworkDetectionState{false, kAddress}));
}

TEST_F(NetworkDetectionTest, LateAnswersOfOlderChecksWithoutAnAddressChangeNothing) {
    honourCancel = false;
    setRunning(true);
    check();
    check();
    check();
    // The newest check finishes first. Lookup 1 then answers empty while the proxy runs, which in
    // a current check would show the switching notice and count a failover.
    answer(2, Result<IpInfo>::success(kAddress));
    answer(0, Result<IpInfo>::error(QStringLiteral("cancelled")));
    answer(1, Result<IpInfo>{});
    EXPECT_EQ(state(), (NetworkDetectionState{false, kAddress}));
    EXPECT_TRUE(messages.isEmpty()) << "an overtaken empty answer does not switch nodes";
    EXPECT_EQ(failovers, 0);
}

// Nothing newer has taken over here: the error alone arrives, and it must not be mistaken for a
// missing address.
TEST_F(NetworkDetectionTest, ACancelledLookupOfTheNewestCheckKeepsChecking) {
    check();
    answer(0, Result<IpInfo>::error(QStringLiteral("cancelled")));
    EXPECT_EQ(state(), (NetworkDetectionState{true, std::nullopt}));
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
} // namespace velyn
