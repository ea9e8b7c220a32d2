// Quick connect's picks and failovers over a stand-in host: which nodes it tests and when, what it selects,
// how many failovers it allows, and what it does when tests hang or the selection fails.

#include "services/quick_connect.h"

#include "common/clock.h"
#include "quick_connect_support.h"
#include "storage/preferences.h"
#include "support/async.h"

#include <QCoroTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace velyn {
namespace {

using namespace std::chrono_literals;
using test::namesOf;
using test::nodesGroup;

const QString kQuickTestUrl = QStringLiteral("https://test.example/204");

// Answers latency tests from a table (names missing from it get no positive delay), records what was
// tested and selected, and can be told to hang or fail.
class FakeQuickHost final : public QuickConnectHost {
public:
    QList<Group> groupList;
    std::map<QString, qint64> measured;
    DelayMap delays;
    QList<QStringList> tested;
    QList<std::pair<QString, QString>> stored;
    QList<std::pair<QString, QString>> switched;
    int refreshes = 0;
    bool testsHang = false;
    bool switchFails = false;
    int running = 0; // tests still under way, awaited or not

    QList<Group> groups() const override { return groupList; }
    DelayMap delayMap() const override { return delays; }
    QString testUrl() const override { return kQuickTestUrl; }

    QCoro::Task<void> delayTest(QList<Proxy> nodes) override {
        tested.append(namesOf(nodes));
        ++running;
        if (testsHang) {
            // Longer than any pick waits; the results land afterwards all the same.
            QCoro::Task<> pause = QCoro::sleepFor(200ms);
            co_await std::move(pause);
        }
        for (const Proxy& node : nodes) {
            NodeDelays byName = delays.valueOr(kQuickTestUrl, {});
            const auto it = measured.find(node.name);
            byName.insert(node.name, it == measured.end() ? 0 : it->second);
            delays.insert(kQuickTestUrl, byName);
        }
        --running;
    }
    void updateCurrentSelectedMap(const QString& groupName, const QString& proxyName) override {
        stored.append({groupName, proxyName});
    }
    QCoro::Task<void> changeProxy(QString groupName, QString proxyName) override {
        switched.append({groupName, proxyName});
        if (switchFails)
            throw std::runtime_error("the core refused the switch");
        co_return;
    }
    void updateGroupsDebounce() override { ++refreshes; }
};

class QuickConnectTest : public ::testing::Test {
protected:
    QuickConnectTest() {
        auto owned = std::make_unique<FakeQuickHost>();
        host = owned.get();
        QuickConnectTimings timings;
        timings.testWait = 50ms;
        quick = std::make_unique<QuickConnect>(std::move(owned), timings,
                                               []() -> QCoro::Task<KeyValueStore*> { co_return nullptr; });
    }

    // A test that a pick stopped waiting for still runs on; it must end before the host goes.
    void TearDown() override { EXPECT_TRUE(test::spinUntil([&] { return host->running == 0; })); }

    std::optional<QString> pick() { return test::await(quick->pickAndApply()); }
    std::optional<QString> failover() { return test::await(quick->failover()); }

    ManualClock clock = ManualClock::atMillis(1'800'000'000'000);
    ScopedClock scopedClock{clock};
    FakeQuickHost* host = nullptr;
    std::unique_ptr<QuickConnect> quick;
};

TEST_F(QuickConnectTest, PicksTheFastestOfTheFastTierAndSelectsItEverywhere) {
    host->groupList = {
        nodesGroup("Proxy", GroupType::Selector,
                   {"官网 velyn.example", "到期 2027-01-01", "HK 01", "J HK 02", "J JP 03", "极速 SG"}),
        nodesGroup("Auto", GroupType::URLTest, {"HK 01", "J JP 03"}),
        nodesGroup("GLOBAL", GroupType::Selector, {"J JP 03"})};
    host->measured = {
        {"官网 velyn.example", 1}, {"HK 01", 5}, {"J HK 02", 90}, {"J JP 03", 60}, {"极速 SG", 60}};

    EXPECT_EQ(pick(), "J JP 03");
    // Only the fast tier is tested, the notices never are.
    EXPECT_EQ(host->tested, (QList<QStringList>{{"J HK 02", "J JP 03", "极速 SG"}}));
    const QList<std::pair<QString, QString>> expected{{"Proxy", "J JP 03"}, {"GLOBAL", "J JP 03"}};
    EXPECT_EQ(host->stored, expected);
    EXPECT_EQ(host->switched, expected);
    EXPECT_EQ(host->refreshes, 1);
    EXPECT_EQ(quick->lastApplied(), "J JP 03");
    EXPECT_FALSE(quick->picking().state());
}

TEST_F(QuickConnectTest, TestsAgainOnlyWhenTheLastTestIsOlderThanThreeMinutes) {
    host->groupList = {nodesGroup("Proxy", GroupType::Selector, {"HK 01", "JP 01"})};
    host->measured = {{"HK 01", 80}, {"JP 01", 60}};
    EXPECT_EQ(pick(), "JP 01");
    ASSERT_EQ(host->tested.size(), 1);

    // Within 180 s the known delays decide, even when they are stale.
    host->measured = {{"HK 01", 20}, {"JP 01", 60}};
    clock.advanceMillis(180'000);
    EXPECT_EQ(pick(), "JP 01");
    EXPECT_EQ(host->tested.size(), 1);

    clock.advanceMillis(1);
    EXPECT_EQ(pick(), "HK 01");
    EXPECT_EQ(host->tested.size(), 2);
}

TEST_F(QuickConnectTest, FallsBackToTheOtherNodesWhenNoFastNodeAnswers) {
    host->groupList = {nodesGroup("Proxy", GroupType::Selector, {"J HK 01", "JP 01", "US 01"})};
    host->measured = {{"J HK 01", -1}, {"JP 01", 200}, {"US 01", 150}};
    EXPECT_EQ(pick(), "US 01");
    EXPECT_EQ(host->tested, (QList<QStringList>{{"J HK 01"}, {"JP 01", "US 01"}}));

    // With no other nodes there is nothing to fall back on.
    host->groupList = {nodesGroup("Proxy", GroupType::Selector, {"J HK 01", "J JP 01"})};
    host->switched.clear();
    clock.advanceMillis(181'000);
    EXPECT_EQ(pick(), std::nullopt);
    EXPECT_TRUE(host->switched.isEmpty());
}

TEST_F(QuickConnectTest, NothingToPickSelectsNothing) {
    host->groupList = {test::group("Proxy", GroupType::Selector,
                                   {test::member("Auto", "URLTest"), test::node("DIRECT", "Direct"),
                                    test::node("REJECT", "Reject"), test::node("Telegram: @velyn")}),
                       test::group("Auto", GroupType::URLTest, {test::member("Proxy")})};
    EXPECT_EQ(pick(), std::nullopt);
    EXPECT_TRUE(host->tested.isEmpty());
    EXPECT_TRUE(host->stored.isEmpty());
    EXPECT_EQ(host->refreshes, 0);
    EXPECT_FALSE(quick->picking().state());
}

TEST_F(QuickConnectTest, AHangingTestIsAwaitedOnlyForTheTestWait) {
    host->groupList = {nodesGroup("Proxy", GroupType::Selector, {"HK 01", "JP 01"})};
    host->measured = {{"HK 01", 80}, {"JP 01", 60}};
    host->testsHang = true;
    EXPECT_EQ(pick(), std::nullopt); // nothing known when the wait ends
    // The late results still land, and the next pick (within 180 s) uses them without testing again.
    ASSERT_TRUE(test::spinUntil([&] { return host->delays.size() == 1; }, 1000ms));
    EXPECT_EQ(pick(), "JP 01");
    EXPECT_EQ(host->tested.size(), 1);
}

TEST_F(QuickConnectTest, APickDoesNotOverlapAnother) {
    host->groupList = {nodesGroup("Proxy", GroupType::Selector, {"HK 01"})};
    host->measured = {{"HK 01", 80}};
    host->testsHang = true;
    QCoro::Task<std::optional<QString>> first = quick->pickAndApply();
    EXPECT_TRUE(quick->picking().state());
    EXPECT_EQ(pick(), std::nullopt);
    EXPECT_EQ(host->tested.size(), 1);
    test::await(std::move(first));
    EXPECT_FALSE(quick->picking().state());
}

TEST_F(QuickConnectTest, AFailedSelectionReachesTheCallerOfAPick) {
    host->groupList = {nodesGroup("Proxy", GroupType::Selector, {"HK 01", "JP 01"}),
                       nodesGroup("Other", GroupType::Selector, {"HK 01"})};
    host->measured = {{"HK 01", 80}, {"JP 01", 90}};
    host->switchFails = true;
    EXPECT_THROW(pick(), std::runtime_error);
    EXPECT_FALSE(quick->picking().state());
    // Every switch was still started, and the groups are still refreshed.
    EXPECT_EQ(host->switched.size(), 2);
    EXPECT_EQ(host->refreshes, 1);
}

TEST_F(QuickConnectTest, AtMostThreeFailoversPerPick) {
    host->groupList = {nodesGroup("Proxy", GroupType::Selector, {"A", "B", "C", "D", "E"})};
    host->measured = {{"A", 10}, {"B", 20}, {"C", 30}, {"D", 40}, {"E", 50}};
    EXPECT_FALSE(quick->canFailover()); // nothing applied yet
    EXPECT_EQ(failover(), std::nullopt);
    EXPECT_EQ(quick->failoverCount(), 0);

    EXPECT_EQ(pick(), "A");
    EXPECT_EQ(failover(), "B");
    EXPECT_EQ(failover(), "C");
    EXPECT_EQ(failover(), "D");
    EXPECT_FALSE(quick->canFailover());
    host->switched.clear();
    EXPECT_EQ(failover(), std::nullopt); // the fourth is refused and changes nothing
    EXPECT_TRUE(host->switched.isEmpty());
    EXPECT_EQ(quick->failoverCount(), 3);
    // Failovers only use known delays: one test, by the pick.
    EXPECT_EQ(host->tested.size(), 1);

    // A new pick allows three more and avoids the nodes given up meanwhile; "D" was never given up, since
    // the refused failover changed nothing.
    clock.advanceMillis(60'000);
    EXPECT_EQ(pick(), "D");
    EXPECT_TRUE(quick->canFailover());
}

TEST_F(QuickConnectTest, FailoverTestsOnlyWhenNoKnownDelayQualifies) {
    host->groupList = {nodesGroup("Proxy", GroupType::Selector, {"A", "B", "C"})};
    host->measured = {{"A", 10}};
    EXPECT_EQ(pick(), "A");
    host->measured = {{"B", 70}, {"C", 30}};
    EXPECT_EQ(failover(), "C");
    EXPECT_EQ(host->tested, (QList<QStringList>{{"A", "B", "C"}, {"B", "C"}}));
}

TEST_F(QuickConnectTest, WhenEveryNodeFailedRecentlyAPickStillChoosesButAFailoverDoesNot) {
    host->groupList = {nodesGroup("Proxy", GroupType::Selector, {"A", "B"})};
    host->measured = {{"A", 10}, {"B", 20}};
    EXPECT_EQ(pick(), "A");
    EXPECT_EQ(failover(), "B");
    EXPECT_EQ(failover(), std::nullopt); // "A" and "B" both given up within ten minutes
    EXPECT_EQ(quick->failedAt().size(), 2);

    EXPECT_EQ(pick(), "A"); // the pick falls back to all of them
    clock.advanceMillis(600'000);
    EXPECT_EQ(failover(), "B"); // "B" is usable again, "A" was just given up
}

TEST_F(QuickConnectTest, NoFailoverWhileAutomaticChoiceIsOffOrAPickRuns) {
    host->groupList = {nodesGroup("Proxy", GroupType::Selector, {"A", "B"})};
    host->measured = {{"A", 10}, {"B", 20}};
    EXPECT_EQ(pick(), "A");
    quick->setAuto(false);
    EXPECT_FALSE(quick->canFailover());
    EXPECT_EQ(failover(), std::nullopt);
    quick->setAuto(true);

    clock.advanceMillis(181'000);
    host->testsHang = true;
    QCoro::Task<std::optional<QString>> picking = quick->pickAndApply();
    EXPECT_EQ(failover(), std::nullopt);
    EXPECT_EQ(quick->failoverCount(), 0);
    test::await(std::move(picking));
}

TEST_F(QuickConnectTest, AFailedSwitchEndsAFailoverWithNone) {
    host->groupList = {nodesGroup("Proxy", GroupType::Selector, {"A", "B"})};
    host->measured = {{"A", 10}, {"B", 20}};
    EXPECT_EQ(pick(), "A");
    host->switchFails = true;
    EXPECT_EQ(failover(), std::nullopt);
    EXPECT_FALSE(quick->failingOver().state());
}

TEST_F(QuickConnectTest, TheFlagsTellOnlyRealChanges) {
    int changes = 0;
    Subscription listening = quick->autoFlag().listen([&](bool, bool) { ++changes; });
    quick->setAuto(true);
    EXPECT_EQ(changes, 0);
    quick->setAuto(false);
    quick->setAuto(false);
    EXPECT_EQ(changes, 1);
}

TEST(QuickConnectSwitch, IsStoredAndReadBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    std::unique_ptr<KeyValueStore> store = KeyValueStore::open(path);
    const auto source = [&store]() -> QCoro::Task<KeyValueStore*> { co_return store.get(); };

    QuickConnect first(std::make_unique<FakeQuickHost>(), {}, source);
    test::await(first.init());
    EXPECT_TRUE(first.isAuto()); // a missing key reads as on
    first.setAuto(false);
    EXPECT_EQ(store->getBool(PreferenceKeys::quickConnectAuto), false);

    QuickConnect second(std::make_unique<FakeQuickHost>(), {}, source);
    test::await(second.init());
    EXPECT_FALSE(second.isAuto());
}

TEST(QuickConnectSwitch, AStoreThatCannotBeOpenedLeavesItOnInMemory) {
    QuickConnect quick(std::make_unique<FakeQuickHost>(), {}, []() -> QCoro::Task<KeyValueStore*> {
        throw std::runtime_error("no preferences");
        co_return nullptr;
    });
    test::await(quick.init());
    EXPECT_TRUE(quick.isAuto());
    quick.setAuto(false);
    EXPECT_FALSE(quick.isAuto());
}

} // namespace
} // namespace velyn
