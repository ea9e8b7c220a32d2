// Quick connect end to end: the application controller commands the stand-in core, whose latency answers
// come per node from its scenario (after the node's delay, or never). A pick selects the fastest node that
// answers; when the selected node stops answering, the public-IP check's failover steps move to the next
// one, three times per pick at most.

#include "controller/proxies_fixture.h"
#include "quick_connect_host.h"
#include "services/latency_test.h"

#include "state/derived_providers.h"


#include <gtest/gtest.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;
using test::ControllerWithCore;
using test::proxyGroup;
using test::ssNode;

const QString kUnreachable = QStringLiteral("当前节点不通，正在自动换节点…");
const QString kSwitchedTo = QStringLiteral("已自动切换到 ");
const QString kUnavailable = QStringLiteral("当前节点不可用，请切换其他节点");

// As subscriptions do, every group of nodes starts with two notices.
Json subscriptionConfig() {
    const std::string site = "官网 velyn.example";
    const std::string expiry = "到期 2027-01-01";
    return Json{
        {"proxies",
         {ssNode(site), ssNode(expiry), ssNode("TW 01"), ssNode("HK 01"), ssNode("JP 01"), ssNode("SG 01"),
          ssNode("KR 01"), ssNode("US 01")}},
        {"proxy-groups",
         {proxyGroup("Proxy", "select",
                     {site, expiry, "Auto", "TW 01", "HK 01", "JP 01", "SG 01", "KR 01", "US 01"}),
          proxyGroup("Auto", "url-test",
                     {site, expiry, "TW 01", "HK 01", "JP 01", "SG 01", "KR 01", "US 01"}),
          proxyGroup("Region", "select", {"Asia", "US 01"}),
          proxyGroup("Asia", "select", {site, expiry, "TW 01", "HK 01", "JP 01", "SG 01", "KR 01"})}}};
}

class QuickConnectEndToEnd : public ControllerWithCore {
protected:
    void SetUp() override {
        ControllerWithCore::SetUp();
        // The notice is the fastest of all and "TW 01" would be next, but it never answers a test.
        scenario.set("delays", Json{{"官网 velyn.example", 5},
                                    {"到期 2027-01-01", 6},
                                    {"TW 01", 10},
                                    {"HK 01", 120},
                                    {"JP 01", 60},
                                    {"SG 01", 80},
                                    {"KR 01", 150},
                                    {"US 01", 200}});
        scenario.set("delaysTakeTime", true);
        silent = {"TW 01"};
        scenario.set("silentNodes", silent);
        useProfile(subscriptionProfile());
        runConfig(subscriptionConfig());
        // Loading moves the groups off their notice entries: that debounced switch, and the reload of the
        // groups that follows it, end before the test begins.
        int loads = 0;
        const Subscription countLoads =
            container.listen(groupsProvider, [&loads](const auto&, const auto&) { ++loads; });
        test::await(controller.proxies().updateGroups());
        ASSERT_TRUE(test::spinUntil([&] { return commandCount("changeProxy") >= 1 && loads >= 2; }, 1min))
            << loads << " loads";

        // The silent node's test ends at its answer wait, far beyond what the answering nodes take even on a
        // loaded machine; a pick or failover would wait an hour for a test that did not end so.
        LatencyTestOptions latency;
        latency.answerWait = 1500ms;
        QuickConnectTimings timings;
        timings.testWait = std::chrono::hours(1);
        quick = std::make_unique<QuickConnect>(controllerQuickConnectHost(controller, latency), timings,
                                               []() -> QCoro::Task<KeyValueStore*> { co_return nullptr; });
    }

    void TearDown() override {
        quick.reset();
        ControllerWithCore::TearDown();
    }

    void stopAnswering(const std::string& node) {
        silent.push_back(node);
        scenario.set("silentNodes", silent);
    }

    // What the public-IP check does when no lookup gets through while the proxy runs.
    std::optional<QString> ipCheckFailed() {
        if (!quick->canFailover()) {
            globalState().showNotifier(kUnavailable);
            return std::nullopt;
        }
        globalState().showNotifier(kUnreachable);
        const std::optional<QString> node = test::await(quick->failover());
        if (!node) {
            globalState().showNotifier(kUnavailable);
            return std::nullopt;
        }
        globalState().showNotifier(kSwitchedTo + *node);
        return node;
    }

    // The core's selections along both selector routes to a node.
    void expectRoutedThrough(const QString& node) {
        EXPECT_TRUE(test::spinUntil([&] { return coreSelection("Proxy") == node; }, 2000ms))
            << node.toStdString();
        EXPECT_EQ(coreSelection("Region"), "Asia");
        EXPECT_EQ(coreSelection("Asia"), node);
        const OrderedMap<QString, QString> stored = currentProfile()->selectedMap;
        EXPECT_EQ(stored.value("Proxy"), node);
        EXPECT_EQ(stored.value("Asia"), node);
    }

    std::vector<std::string> silent;
    std::unique_ptr<QuickConnect> quick;
};

TEST_F(QuickConnectEndToEnd, PicksTheFastestNodeThatAnswersAndFailsOverThreeTimes) {
    // The silent node cost its own wait, not the pick's.
    const std::optional<std::optional<QString>> picked = test::finishedWith(quick->pickAndApply());
    ASSERT_TRUE(picked) << "the pick waited for the silent node past its answer wait";
    EXPECT_EQ(*picked, "JP 01");
    expectRoutedThrough("JP 01");

    // Every candidate was tested; the notices never were.
    const DelayMap delays = controller.proxies().delayMap();
    const QString url = testUrl();
    EXPECT_EQ(QuickConnect::delayOf("TW 01", delays, url), 0);
    EXPECT_EQ(QuickConnect::delayOf("JP 01", delays, url), 60);
    EXPECT_EQ(QuickConnect::delayOf("US 01", delays, url), 200);
    EXPECT_EQ(QuickConnect::delayOf("官网 velyn.example", delays, url), std::nullopt);

    // The selected node stops answering, and then each replacement does too.
    stopAnswering("JP 01");
    EXPECT_EQ(ipCheckFailed(), "SG 01");
    expectRoutedThrough("SG 01");
    stopAnswering("SG 01");
    EXPECT_EQ(ipCheckFailed(), "HK 01");
    expectRoutedThrough("HK 01");
    stopAnswering("HK 01");
    EXPECT_EQ(ipCheckFailed(), "KR 01");
    expectRoutedThrough("KR 01");

    // A fourth failover in the same connect is refused; the node stays as it is.
    stopAnswering("KR 01");
    EXPECT_EQ(ipCheckFailed(), std::nullopt);
    expectRoutedThrough("KR 01");
    EXPECT_EQ(messages.notices,
              (QStringList{kUnreachable, kSwitchedTo + "SG 01", kUnreachable, kSwitchedTo + "HK 01",
                           kUnreachable, kSwitchedTo + "KR 01", kUnavailable}));
}

TEST_F(QuickConnectEndToEnd, ANewConnectTestsAgainAndAvoidsTheNodesGivenUp) {
    EXPECT_EQ(test::await(quick->pickAndApply()), "JP 01");
    stopAnswering("JP 01");
    EXPECT_EQ(ipCheckFailed(), "SG 01");

    // Reconnecting within three minutes uses the known delays, without "JP 01" (given up just now).
    const int testsBefore = commandCount("asyncTestDelay");
    EXPECT_EQ(test::await(quick->pickAndApply()), "SG 01");
    EXPECT_EQ(commandCount("asyncTestDelay"), testsBefore);
    EXPECT_EQ(quick->failoverCount(), 0);
    EXPECT_TRUE(quick->canFailover());
}

TEST_F(QuickConnectEndToEnd, APickOfANodeByHandGoesThroughEverySelectorThatLeadsToIt) {
    quick->setAuto(false);
    test::await(quick->applyLeaf("US 01", container.read(groupsProvider)));
    EXPECT_TRUE(test::spinUntil([&] { return coreSelection("Region") == "US 01"; }, 2000ms));
    EXPECT_EQ(coreSelection("Proxy"), "US 01");
    EXPECT_EQ(currentProfile()->selectedMap.value("Region"), "US 01");
    // With the automatic choice off, a node that stops answering is not replaced.
    EXPECT_FALSE(quick->canFailover());
}

} // namespace
} // namespace velyn
