/*
 * Checks the rules behind the node list on plain values, with no widget, event loop or shared
 * state. Small builders make groups and latency maps, and each test feeds them to one rule and
 * compares the result by node name. The rules build on each other: flattened groups are the input
 * of the search and filter, and a latency passes through the display scaling before it becomes
 * pill text. The order of groups and members in the test data matters, because several rules keep
 * the first match.
 */
#include "common/delay_display.h"
#include "proxies/common/delay_test.h"
#include "proxies/node_grid_view.h"
#include "proxies/node_list_rules.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

// A group's member list holds other groups as well as nodes, so the tests also use this for
// entries such as "Auto" of type URLTest.
Proxy leaf(const QString& name, const QString& type = QStringLiteral("Shadowsocks")) {
    return Proxy{name, type, std::nullopt};
}

// Without `now` the group names no node at all, which the tests keep apart from a `now` that holds
// an empty string.
Group group(const QString& name, QList<Proxy> members, std::optional<QString> now = std::nullopt,
            std::optional<bool> hidden = std::nullopt) {
    Group g;
    g.name = name;
    g.type = GroupType::Selector;
    g.all = std::move(members);
    g.now = std::move(now);
    g.hidden = hidden;
    return g;
}

QStringList names(const QList<FlatNode>& flat) {
    QStringList out;
    for (const FlatNode& entry : flat)
        out << entry.node.name;
    return out;
}

QStringList names(const QList<Proxy>& nodes) {
    QStringList out;
    for (const Proxy& node : nodes)
        out << node.name;
    return out;
}

const QString kUrl = QStringLiteral("https://test.example/204");

// Latencies are keyed by test address first and node name second. A name left out of `values` is
// untested, while 0 and -1 are stored as they are.
DelayMap delays(std::initializer_list<std::pair<const char*, std::optional<qint64>>> values,
                const QString& url = kUrl) {
    NodeDelays byName;
    for (const auto& [name, value] : values)
        byName.insert(QString::fromUtf8(name), value);
    DelayMap map;
    map.insert(url, byName);
    return map;
}

TEST(DisplayDelay, BoundsEveryMeasurementAndPassesUntestedAndFailedThrough) {
    // The expected values fit 150 * x / (x + 350), rounded and never below 1 for a positive
    // latency: 200 gives 30000 / 550 = 54.5, shown as 55, and 1 gives 0.43, raised to 1. Zero and
    // negatives are states, not times, so they must come back unchanged.
    const std::pair<qint64, qint64> cases[] = {
        {1, 1},     {2, 1},     {50, 19},     {100, 33},    {200, 55},   {350, 75},
        {1000, 111}, {5000, 140}, {100000, 149}, {0, 0},      {-1, -1},    {-5000, -5000},
    };
    for (const auto& [measured, shown] : cases)
        EXPECT_EQ(displayDelayMs(measured), shown) << measured;
    // The largest input reaches the bound itself. Multiplied by 150 it no longer fits in a qint64,
    // so scaling in plain integers would overflow here.
    EXPECT_EQ(displayDelayMs(std::numeric_limits<qint64>::max()), 150) << "never above 150";
}

TEST(LatencyPillText, FollowsTheFirstMatchingCondition) {
    struct Case {
        std::optional<qint64> delay;
        bool testing;
        QString text;
        QRgb color;
        bool spinner;
    };
    // A positive latency wins even while a test runs, so a tile keeps its number during a new
    // test. Next comes the running test, which covers no value, 0 and -1 alike. Only when idle do
    // they part: no value and 0 read as untested, -1 as failed.
    const Case cases[] = {
        {200, false, QStringLiteral("55ms"), NodeListColors::measured, false},
        {200, true, QStringLiteral("55ms"), NodeListColors::measured, false},
        {1, true, QStringLiteral("1ms"), NodeListColors::measured, false},
        {std::nullopt, true, QStringLiteral("检测中"), NodeListColors::blue, true},
        {0, true, QStringLiteral("检测中"), NodeListColors::blue, true},
        {-1, true, QStringLiteral("检测中"), NodeListColors::blue, true},
        {std::nullopt, false, QStringLiteral("待测速"), NodeListColors::untested, false},
        {0, false, QStringLiteral("待测速"), NodeListColors::untested, false},
        {-1, false, QStringLiteral("检测失败"), NodeListColors::untested, false},
    };
    for (const Case& c : cases) {
        const LatencyPill pill = latencyPill(c.delay, c.testing);
        // -999 only marks a missing latency in the failure message, apart from the real cases 0
        // and -1.
        EXPECT_EQ(pill.text, c.text) << c.delay.value_or(-999) << " testing " << c.testing;
        EXPECT_EQ(pill.color, c.color) << pill.text.toStdString();
        EXPECT_EQ(pill.spinner, c.spinner) << pill.text.toStdString();
    }
}

TEST(CurrentNode, GlobalFirstThenTheFirstVisibleGroupThatNamesOne) {
    const QList<Group> groups = {
        group(QStringLiteral("Hidden"), {leaf(QStringLiteral("H"))}, QStringLiteral("H"), true),
        group(QStringLiteral("Proxy"), {leaf(QStringLiteral("A")), leaf(QStringLiteral("B"))},
              QStringLiteral("A")),
        group(QStringLiteral("GLOBAL"), {leaf(QStringLiteral("A")), leaf(QStringLiteral("G"))},
              QStringLiteral("G")),
    };
    EXPECT_EQ(resolveCurrentNode(groups, {}), QStringLiteral("G")) << "GLOBAL's now, whatever the mode";
    // The selection map overrides the group's own `now`, G here.
    EXPECT_EQ(resolveCurrentNode(groups, {{QStringLiteral("GLOBAL"), QStringLiteral("A")}}), QStringLiteral("A"));
    // A selection in another group changes nothing as long as GLOBAL names a node.
    EXPECT_EQ(resolveCurrentNode(groups, {{QStringLiteral("Proxy"), QStringLiteral("B")}}), QStringLiteral("G"));

    QList<Group> emptyGlobal = groups;
    // This is a present but empty `now`, not a missing one; both must count as naming no node.
    emptyGlobal[2].now = QString();
    EXPECT_EQ(resolveCurrentNode(emptyGlobal, {}), QStringLiteral("A")) << "an empty GLOBAL is passed over";
    EXPECT_EQ(resolveCurrentNode(emptyGlobal, {{QStringLiteral("Proxy"), QStringLiteral("B")}}),
              QStringLiteral("B")) << "the selection before the core's now";
    EXPECT_EQ(resolveCurrentNode(emptyGlobal, {{QStringLiteral("Hidden"), QStringLiteral("H")}}),
              QStringLiteral("A")) << "hidden groups never name it";
    // The first member is not taken as a fallback when the group has no `now`.
    EXPECT_EQ(resolveCurrentNode({group(QStringLiteral("Proxy"), {leaf(QStringLiteral("A"))})}, {}), std::nullopt);
    EXPECT_EQ(resolveCurrentNode({}, {}), std::nullopt);
}

TEST(Flattening, KeepsEachLeafOnceAtItsFirstPlaceWithGlobalOnlyNodesLast) {
    const QList<Group> groups = {
        group(QStringLiteral("GLOBAL"),
              {leaf(QStringLiteral("OnlyGlobal")), leaf(QStringLiteral("A")), leaf(QStringLiteral("Proxy"), QStringLiteral("Selector"))}),
        group(QStringLiteral("Proxy"),
              {leaf(QStringLiteral("DIRECT"), QStringLiteral("Direct")), leaf(QStringLiteral("A")),
               leaf(QStringLiteral("Auto"), QStringLiteral("URLTest")), leaf(QStringLiteral("官网 example.com")),
               leaf(QStringLiteral("B"))}),
        group(QStringLiteral("Auto"),
              {leaf(QStringLiteral("B")), leaf(QStringLiteral("C")), leaf(QStringLiteral("REJECT"), QStringLiteral("Reject"))}),
    };
    // Proxy gives A, the notice and B; Auto adds only C, since B is already placed. GLOBAL stands
    // first in the input, yet it only adds OnlyGlobal at the end.
    const QList<FlatNode> flat = flattenNodes(groups, QStringLiteral("B"));
    EXPECT_EQ(names(flat), (QStringList{QStringLiteral("A"), QStringLiteral("官网 example.com"), QStringLiteral("B"),
                                        QStringLiteral("C"), QStringLiteral("OnlyGlobal")}));
    QStringList current;
    for (const FlatNode& entry : flat)
        if (entry.isCurrent)
            current << entry.node.name;
    EXPECT_EQ(current, QStringList{QStringLiteral("B")});
    // Flattening keeps notices in the list; shownNodes is what separates them.
    EXPECT_TRUE(flat[1].isPromo());
}

TEST(ShownNodes, SplitsNoticesAndNarrowsBySearchAndMeasuredLatency) {
    const QList<FlatNode> flat = flattenNodes(
        {group(QStringLiteral("Proxy"),
               {leaf(QStringLiteral("剩余流量：10G 订阅")), leaf(QStringLiteral("HK 01")), leaf(QStringLiteral("hk 02")),
                leaf(QStringLiteral("Hk-03")), leaf(QStringLiteral("JP 01")), leaf(QStringLiteral("Telegram: @velyn"))})},
        std::nullopt);
    // "Hk-03" is left out on purpose, as the untested case beside measured, 0 and -1.
    const DelayMap map = delays({{"HK 01", 120}, {"hk 02", 0}, {"JP 01", -1}});
    const DelayMap elsewhere =
        delays({{"Hk-03", 80}}, QStringLiteral("https://other.example/generate_204"));

    ShownNodes all = shownNodes(flat, {}, map, kUrl);
    EXPECT_EQ(names(all.notices), (QStringList{QStringLiteral("剩余流量：10G 订阅"), QStringLiteral("Telegram: @velyn")}));
    EXPECT_EQ(names(all.nodes).size(), 4);

    EXPECT_EQ(names(shownNodes(flat, {QStringLiteral("hk"), false}, map, kUrl).nodes),
              (QStringList{QStringLiteral("HK 01"), QStringLiteral("hk 02"), QStringLiteral("Hk-03")}));
    EXPECT_EQ(names(shownNodes(flat, {QStringLiteral("HK"), true}, map, kUrl).nodes),
              QStringList{QStringLiteral("HK 01")})
        << "0, failed and untested are not available";
    EXPECT_TRUE(shownNodes(flat, {QStringLiteral("官网"), false}, map, kUrl).nodes.isEmpty())
        << "a search never turns a notice into a tile";

    // A latency stored under another address counts when the one in force has none for the node.
    DelayMap both = map;
    both.insert(elsewhere.entries().front().first, elsewhere.entries().front().second);
    EXPECT_EQ(names(shownNodes(flat, {QString(), true}, both, kUrl).nodes),
              (QStringList{QStringLiteral("HK 01"), QStringLiteral("Hk-03")}));
    EXPECT_EQ(resolveDelay(QStringLiteral("Hk-03"), both, kUrl), 80);
    // A stored 0 comes back as 0, so callers can tell it from a node with no entry, which gives no
    // value.
    EXPECT_EQ(resolveDelay(QStringLiteral("hk 02"), both, kUrl), 0);
    EXPECT_EQ(resolveDelay(QStringLiteral("nobody"), both, kUrl), std::nullopt);
}

TEST(LatencyTestNodes, EveryGroupInPlaceWithDirectAndRejectButNoNoticesOrGroups) {
    const QList<Group> groups = {
        group(QStringLiteral("Proxy"), {leaf(QStringLiteral("A")), leaf(QStringLiteral("DIRECT"), QStringLiteral("Direct")),
                                        leaf(QStringLiteral("Auto"), QStringLiteral("URLTest")),
                                        leaf(QStringLiteral("关注公众号 velyn"))}),
        group(QStringLiteral("GLOBAL"), {leaf(QStringLiteral("G")), leaf(QStringLiteral("A")),
                                         leaf(QStringLiteral("REJECT"), QStringLiteral("Reject"))}),
        group(QStringLiteral("Auto"), {leaf(QStringLiteral("B")), leaf(QStringLiteral("G"))}),
    };
    // Unlike flattenNodes, this takes GLOBAL in its turn: A and DIRECT from Proxy, G and REJECT
    // from GLOBAL, then B from Auto. The second A and the second G are dropped.
    EXPECT_EQ(names(latencyTestNodes(groups)),
              (QStringList{QStringLiteral("A"), QStringLiteral("DIRECT"), QStringLiteral("G"), QStringLiteral("REJECT"),
                           QStringLiteral("B")}));
    EXPECT_TRUE(latencyTestNodes({}).isEmpty());
}

} // namespace
} // namespace velyn
