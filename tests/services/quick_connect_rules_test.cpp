// The choice rules of quick connect, without any effect: which entries count as nodes, which names are
// notices or the fast tier, how delays are looked up and compared, and which member each selector group
// must select to reach a node.

#include "services/quick_connect.h"

#include "quick_connect_support.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::member;
using test::namesOf;
using test::node;
using test::nodesGroup;

// Both name tables share this row. The name is a plain UTF-8 string, which each loop turns into a
// QString with fromUtf8 and also streams as it is into the failure message.
struct NameCase {
    const char* name;
    bool expected;
};

// Near pairs pin the edges of the rule. "Telegram group" is an ordinary name while "Telegram:
// @velyn" is a notice, and "剩余流量 10 GB" passes as a node until "订阅" stands in the name as well.
// The empty name is no notice.
TEST(QuickConnectRules, PromoNames) {
    const NameCase cases[] = {
        {"HK 01", false},
        {"关注我们获取更多节点", true},
        {"公众号 Velyn", true},
        {"官网 velyn.example", true},
        {"加入频道", true},
        {"Telegram group", false},
        {"Telegram: @velyn", true},
        {"telegram: @velyn", false}, // plain, case-sensitive search
        {"订阅说明", false},
        {"剩余流量 10 GB", false},
        {"订阅剩余流量：10 GB", true},
        {"到期时间 2027-01-01", true},
        {"续费请访问", true},
        {"刷新订阅后重连", true},
        {"", false},
    };
    // The expectations do not stop the loop, so one run reports every row that fails, each by its
    // name.
    for (const NameCase& c : cases)
        EXPECT_EQ(QuickConnect::isPromoName(QString::fromUtf8(c.name)), c.expected) << c.name;
}

// The place of the mark decides. "J" counts only as a capital at the very start with a space
// behind it, so "JP Tokyo", a lone "J" and " J HK" all fail. "极速" needs no space after it but must
// also come first, which rules out "HK 极速".
TEST(QuickConnectRules, FastTierNames) {
    const NameCase cases[] = {
        {"J HK 01", true}, {"JP Tokyo", false},  {"Jx 01", false}, {"J", false},       {"j HK 01", false},
        {" J HK", false},  {"极速 HK 01", true}, {"极速HK", true}, {"HK 极速", false}, {"", false},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(QuickConnect::isFastTier(QString::fromUtf8(c.name)), c.expected) << c.name;
}

// "LB", "FB" and "Chain" name no group in this list, so looking names up among the groups could
// not drop them; their types have to. The second notice has "订阅" behind "剩余流量", the reverse of the
// order in the name table, and is dropped all the same.
TEST(QuickConnectRules, CandidatesTakeEachNodeOnceAtItsFirstPlace) {
    const QList<Group> groups{
        test::group("Proxy", GroupType::Selector,
                    {node("官网 velyn.example"), node("剩余流量 10 GB 订阅"), member("Auto", "URLTest"),
                     node("HK 01"), node("DIRECT", "Direct"), node("JP 01")}),
        test::group("Auto", GroupType::URLTest,
                    {node("JP 01"), node("REJECT", "Reject"), node("US 01"), member("Proxy", "Selector"),
                     member("LB", "LoadBalance"), member("FB", "Fallback"), member("Chain", "Relay")}),
        nodesGroup("GLOBAL", GroupType::Selector, {"SG 01", "HK 01"}),
    };
    // "Proxy" gives "HK 01" and "JP 01", "Auto" adds only "US 01" because "JP 01" is already
    // there, and "GLOBAL" adds only "SG 01". The order is that of first sight, not of the
    // alphabet.
    EXPECT_EQ(namesOf(QuickConnect::candidates(groups)), (QStringList{"HK 01", "JP 01", "US 01", "SG 01"}));
}

TEST(QuickConnectRules, OnlyGroupsAndNoticesGiveNoCandidates) {
    const QList<Group> groups{
        test::group("Proxy", GroupType::Selector,
                    {member("Auto", "URLTest"), node("DIRECT", "Direct"), node("REJECT", "Reject"),
                     node("关注公众号")}),
        test::group("Auto", GroupType::URLTest, {member("Proxy")}),
    };
    EXPECT_TRUE(QuickConnect::candidates(groups).isEmpty());
}

const QString kRulesTestUrl = QStringLiteral("https://test.example/204");
const QString kOtherUrl = QStringLiteral("https://other.example/204");
const QString kThirdUrl = QStringLiteral("https://third.example/204");

TEST(QuickConnectRules, DelayLookup) {
    DelayMap delays;
    delays.insert(kOtherUrl, {{"A", 300}, {"B", 40}, {"C", 70}});
    delays.insert(kThirdUrl, {{"B", 10}, {"D", 20}});
    // The address in force goes in last on purpose. If the lookup simply walked the entries in
    // order, "A" would give 300 from the first one instead of 120.
    delays.insert(kRulesTestUrl, {{"A", 120}, {"E", std::nullopt}});

    // An expected nullopt means that no delay is known, which is different from a stored 0 or -1.
    struct Case {
        const char* name;
        std::optional<qint64> expected;
    };
    // "B" stands under two addresses, and the earlier entry's 40 wins although the later one holds
    // a smaller 10: the lookup goes by order, not by speed. "D" is found only in the second entry,
    // and "Z" in none.
    const Case cases[] = {
        {"A", 120},          // the address in force wins
        {"E", std::nullopt}, // its entry holds the name without a value: no falling through
        {"B", 40},           // else the first address entry, in the data's order, that has the name
        {"D", 20},           {"Z", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuickConnect::delayOf(QString::fromUtf8(c.name), delays, kRulesTestUrl), c.expected)
            << c.name;
    EXPECT_EQ(QuickConnect::delayOf("A", DelayMap{}, kRulesTestUrl), std::nullopt);
}

TEST(QuickConnectRules, FastestSkipsUnmeasuredAndKeepsTheEarlierOfEqualDelays) {
    DelayMap delays;
    delays.insert(kRulesTestUrl, {{"zero", 0},
                                  {"failed", -1},
                                  {"none", std::nullopt},
                                  {"slow", 300},
                                  {"first", 80},
                                  {"second", 80},
                                  {"third", 90}});
    // Builds the candidates in exactly the order given, since that order settles a tie.
    const auto list = [](std::initializer_list<const char*> names) {
        QList<Proxy> nodes;
        for (const char* n : names)
            nodes.append(node(n));
        return nodes;
    };
    EXPECT_EQ(QuickConnect::fastestIn(list({"slow", "first", "second", "third"}), delays, kRulesTestUrl),
              "first");
    // The delays hold "first" before "second", both at 80. Swapping them in the candidate list
    // alone changes the winner, so the list's order breaks the tie, not the map's.
    EXPECT_EQ(QuickConnect::fastestIn(list({"slow", "second", "first"}), delays, kRulesTestUrl), "second");
    // Compared as plain numbers, -1 and 0 would both beat 300. Only a delay above zero may win, so
    // the slowest real answer does.
    EXPECT_EQ(
        QuickConnect::fastestIn(list({"zero", "failed", "none", "unknown", "slow"}), delays, kRulesTestUrl),
        "slow");
    // With nothing measured there is no winner at all, rather than the first candidate as a
    // fallback.
    EXPECT_EQ(QuickConnect::fastestIn(list({"zero", "failed", "none", "unknown"}), delays, kRulesTestUrl),
              std::nullopt);
    EXPECT_EQ(QuickConnect::fastestIn({}, delays, kRulesTestUrl), std::nullopt);
}

using Selections = QList<std::pair<QString, QString>>;

TEST(QuickConnectRules, LeafSelectionsAcrossNestedGroups) {
    struct Case {
        const char* what;
        QList<Group> groups;
        QString leaf;
        // Pairs of a group and the member it must select. The list comparison is ordered, and the
        // pairs follow the order of the groups; automatic groups never get a pair.
        Selections expected;
    };
    // In the case where a cycle hides no route, the search from "A" enters "B", meets "A" again,
    // gives up there and finds "C". The search from "B" starts afresh, so it may pass through "A"
    // to "C", which gives the pair of "B" and "A".
    const QList<Case> cases{
        {"a direct member is selected as itself",
         {nodesGroup("Proxy", GroupType::Selector, {"HK 01", "JP 01"})},
         "JP 01",
         {{"Proxy", "JP 01"}}},
        {"a nested selector is preferred to an automatic group that also leads there",
         {test::group("Proxy", GroupType::Selector, {member("Auto", "URLTest"), member("Asia")}),
          nodesGroup("Auto", GroupType::URLTest, {"HK 01", "JP 01"}),
          nodesGroup("Asia", GroupType::Selector, {"JP 01"})},
         "JP 01",
         {{"Proxy", "Asia"}, {"Asia", "JP 01"}}},
        {"a route only through an automatic group selects that group and leaves it alone",
         {test::group("Proxy", GroupType::Selector, {node("DIRECT", "Direct"), member("Auto", "URLTest")}),
          nodesGroup("Auto", GroupType::URLTest, {"HK 01", "JP 01"})},
         "JP 01",
         {{"Proxy", "Auto"}}},
        {"two levels deep",
         {test::group("Proxy", GroupType::Selector, {member("Region")}),
          test::group("Region", GroupType::Selector, {member("Asia")}),
          nodesGroup("Asia", GroupType::Selector, {"JP 01"})},
         "JP 01",
         {{"Proxy", "Region"}, {"Region", "Asia"}, {"Asia", "JP 01"}}},
        {"groups that name each other in a cycle end without a route",
         {test::group("A", GroupType::Selector, {member("B"), node("HK 01")}),
          test::group("B", GroupType::Selector, {member("A"), member("C", "Fallback")}),
          test::group("C", GroupType::Fallback, {member("B"), member("A")})},
         "JP 01",
         {}},
        {"a cycle does not hide a route found further on",
         {test::group("A", GroupType::Selector, {member("B"), member("C")}),
          test::group("B", GroupType::Selector, {member("A")}),
          nodesGroup("C", GroupType::Selector, {"JP 01"})},
         "JP 01",
         {{"A", "C"}, {"B", "A"}, {"C", "JP 01"}}},
        {"a leaf that no selector leads to changes nothing",
         {nodesGroup("Proxy", GroupType::Selector, {"HK 01"}),
          nodesGroup("Auto", GroupType::URLTest, {"JP 01"})},
         "JP 01",
         {}},
        {"a later group of the same name replaces the earlier one in the index",
         {test::group("Proxy", GroupType::Selector, {member("Asia")}),
          nodesGroup("Asia", GroupType::Selector, {"HK 01"}),
          nodesGroup("Asia", GroupType::Selector, {"JP 01"})},
         "JP 01",
         // the first "Asia" itself holds only "HK 01", so only the second one is changed
         {{"Proxy", "Asia"}, {"Asia", "JP 01"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuickConnect::leafSelections(c.leaf, c.groups), c.expected) << c.what;
}

TEST(QuickConnectRules, SelectionForLeafSharesOneVisitedSet) {
    // Below one top-level group each group is explored once: "Shared" was already searched through "X",
    // so the route through "Y" is not searched again.
    QHash<QString, Group> byName;
    for (const Group& g : {test::group("X", GroupType::Selector, {member("Shared")}),
                           test::group("Y", GroupType::Selector, {member("Shared")}),
                           nodesGroup("Shared", GroupType::Selector, {"HK 01"})})
        byName.insert(g.name, g);
    // Handed in from outside so that the test can see which groups the search entered.
    QSet<QString> visited;
    const Group top = test::group("Top", GroupType::Selector, {member("X"), member("Y")});
    // "X" leads to "Shared", which lacks "JP 01". "Y" is then entered too, but its only member has
    // been visited, so the search ends empty.
    EXPECT_EQ(QuickConnect::selectionForLeaf(top, "JP 01", byName, visited), std::nullopt);
    EXPECT_EQ(visited, (QSet<QString>{"Top", "X", "Shared", "Y"}));
    // Without a set of its own to pass, this call is not affected by the groups visited above. The
    // answer is the member of "Top" to select, not the deeper group that holds the leaf.
    EXPECT_EQ(QuickConnect::selectionForLeaf(top, "HK 01", byName), "X");
}

TEST(QuickConnectRules, AvoidanceLastsTenMinutes) {
    const std::chrono::milliseconds memory = std::chrono::seconds(600);
    // Times are in milliseconds, so the 600 seconds of memory are 600'000 here. "JP 01" failed
    // exactly that long before the moment 1'000'000 used below.
    const QHash<QString, qint64> failedAt{{"HK 01", 1'000'000}, {"JP 01", 1'000'000 - 600'000}};
    EXPECT_TRUE(QuickConnect::isAvoided("HK 01", failedAt, 1'000'000, memory));
    EXPECT_TRUE(QuickConnect::isAvoided("HK 01", failedAt, 1'000'000 + 599'999, memory));
    // The end is exclusive: at 599'999 the node is still avoided, at 600'000 it is free again.
    EXPECT_FALSE(QuickConnect::isAvoided("HK 01", failedAt, 1'000'000 + 600'000, memory));
    EXPECT_FALSE(QuickConnect::isAvoided("JP 01", failedAt, 1'000'000, memory));
    // A node with no recorded failure is not avoided.
    EXPECT_FALSE(QuickConnect::isAvoided("US 01", failedAt, 1'000'000, memory));

    const QList<Proxy> nodes{node("HK 01"), node("JP 01"), node("US 01")};
    EXPECT_EQ(namesOf(QuickConnect::usableNodes(nodes, failedAt, 1'000'000, memory)),
              (QStringList{"JP 01", "US 01"}));
    // Every node failed just now: all of them stay usable rather than none.
    const QHash<QString, qint64> allFailed{{"HK 01", 1'000'000}, {"JP 01", 1'000'000}, {"US 01", 1'000'000}};
    EXPECT_EQ(namesOf(QuickConnect::usableNodes(nodes, allFailed, 1'000'000, memory)), namesOf(nodes));
}

} // namespace
} // namespace velyn
