// Loading the proxy groups from the stand-in core, the zero-node episode, the repair of selections that
// sit on promotional entries, recording selections and switching nodes in the core.

#include "proxies_fixture.h"

#include "state/derived_providers.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using namespace std::chrono_literals;
using test::ControllerWithCore;
using test::LogCapture;
using test::proxyGroup;
using test::ssNode;

// The tests compare this text for equality with what reaches the notifier. The longer text below
// is the one kept in coreErrorProvider, so the two cannot stand in for each other.
const QString kZeroNodeNotice =
    QStringLiteral("订阅已刷新，但内核解析到 0 个节点（解析失败）。请重试或联系客服。");
const QString kZeroNodeCoreError =
    QStringLiteral("内核解析到 0 个节点：订阅已拉取但配置未能被内核解析。请重试刷新，或联系客服。");

// Each select group has two promotional entries first and a real node third, and a fresh core
// starts on the first. The third members differ (HK 01 and US 01), so a repair that mixed up the
// groups would show.
Json twoGroupConfig() {
    return Json{
        {"proxies",
         {ssNode("官网 velyn.example"), ssNode("剩余流量 10 GB 订阅"), ssNode("HK 01"), ssNode("JP 01"),
          ssNode("频道 @velyn"), ssNode("续费 velyn.example"), ssNode("US 01")}},
        {"proxy-groups",
         {proxyGroup("Proxy", "select", {"官网 velyn.example", "剩余流量 10 GB 订阅", "HK 01", "JP 01"}),
          proxyGroup("Backup", "select", {"频道 @velyn", "续费 velyn.example", "US 01", "HK 01"})}}};
}

// Groups without promotional entries, so that loading them changes no selection.
Json plainConfig() {
    // With two members per group, both are too short for the repair, which moves a selection to
    // the third member.
    return Json{{"proxies", {ssNode("HK 01"), ssNode("JP 01")}},
                {"proxy-groups",
                 {proxyGroup("Proxy", "select", {"HK 01", "JP 01"}),
                  proxyGroup("Auto", "url-test", {"HK 01", "JP 01"})}}};
}

// A well-formed answer with nothing in it, as opposed to an unreadable one. The object and the
// array are spelled out because empty braces would become null.
const Json kEmptyProxies =
    Json{{"kind", "replace"}, {"data", {{"proxies", Json::object()}, {"all", Json::array()}}}};

class ProxiesGroupsTest : public ControllerWithCore {};

// Walks one controller through empty, empty, filled and empty loads in turn. The command counts
// are running totals over the whole test, so a step added in between shifts each later number.
TEST_F(ProxiesGroupsTest, AZeroNodeEpisodeIsShownEveryTimeAndReportedOnce) {
    useProfile(subscriptionProfile());
    LogCapture logs;

    // The stand-in runs no configuration yet, so every answer is empty.
    test::await(controller.proxies().updateGroups());
    // An empty answer under a current profile is asked for again: one load sends three requests,
    // and the user is told once at the end, not once per request.
    EXPECT_EQ(commandCount("getProxies"), 3);
    EXPECT_TRUE(container.read(groupsProvider).isEmpty());
    EXPECT_EQ(messages.notices, QStringList{kZeroNodeNotice});
    EXPECT_EQ(container.read(coreErrorProvider), kZeroNodeCoreError);
    EXPECT_EQ(logs.count("updateGroups: profile applied but core loaded 0 nodes — kernel parse likely failed",
                         LogLevel::error),
              1);
    ASSERT_EQ(errorEvents.size(), 1);
    // This refers into the errorEvents list, so it must not be used after a later load has
    // appended another event.
    const ErrorEvent& report = errorEvents.first();
    EXPECT_EQ(report.message, "Core parsed 0 nodes after refresh");
    EXPECT_EQ(report.level, LogLevel::error);
    EXPECT_EQ(report.tag, "empty_node_list");
    // The whole object is compared, so an additional key in the report fails the test too. The
    // type is "url" for a profile that has a subscription address, and no subscription info was
    // set on it.
    Json expectedContext{{"profile_id", 4242},
                         {"profile_label", "Velyn"},
                         {"profile_type", "url"},
                         {"has_subscription_info", false},
                         {"group_count", 0},
                         {"platform", "macos"},
                         {"client", controller.state().ua().toStdString()}};
    EXPECT_EQ(report.context, expectedContext);

    // The fourth empty answer in a row: the message again, no second report.
    test::await(controller.proxies().updateGroups());
    // The second load goes through its own three requests: 3 + 3 = 6.
    EXPECT_EQ(commandCount("getProxies"), 6);
    EXPECT_EQ(messages.notices, (QStringList{kZeroNodeNotice, kZeroNodeNotice}));
    EXPECT_EQ(errorEvents.size(), 1);

    // A load with nodes ends the episode and clears the core error...
    runConfig(plainConfig());
    test::await(controller.proxies().updateGroups());
    // The first answer already has nodes, so nothing is repeated: 6 + 1 = 7.
    EXPECT_EQ(commandCount("getProxies"), 7);
    // The configuration names two groups and the core lists three, so the count includes one that
    // it adds itself.
    EXPECT_EQ(container.read(groupsProvider).size(), 3);
    EXPECT_EQ(container.read(coreErrorProvider), std::nullopt);
    // This flag is what holds back a second report within an episode. If it stayed set after a
    // good load, the next episode would go unreported.
    EXPECT_FALSE(controller.emptyNodeReported);
    EXPECT_TRUE(logs.contains("updateGroups: loaded 3 groups"));

    // ...so the next empty load is a new episode and is reported again.
    scenario.fault("getProxies", kEmptyProxies);
    test::await(controller.proxies().updateGroups());
    EXPECT_EQ(errorEvents.size(), 2);
}

// Zero groups count as a failure only when a profile should have supplied some. With no current
// profile, the same empty answer is an ordinary result.
TEST_F(ProxiesGroupsTest, WithoutAProfileAnEmptyAnswerIsOnlyLogged) {
    LogCapture logs;
    test::await(controller.proxies().updateGroups());
    EXPECT_TRUE(logs.contains("updateGroups: loaded 0 groups"));
    EXPECT_TRUE(messages.notices.isEmpty());
    EXPECT_EQ(container.read(coreErrorProvider), std::nullopt);
    EXPECT_TRUE(errorEvents.isEmpty());
}

TEST_F(ProxiesGroupsTest, AnUnreadableAnswerClearsTheList) {
    useProfile(subscriptionProfile());
    runConfig(twoGroupConfig());
    test::await(controller.proxies().updateGroups());
    // The list has to be filled first, or finding it empty afterwards would prove nothing.
    ASSERT_FALSE(container.read(groupsProvider).isEmpty());

    LogCapture logs;
    // The outer shape is valid and names one group, but its "all" is a number where a list of
    // member names belongs, so the failure comes from reading the group itself.
    scenario.fault("getProxies",
                   Json{{"kind", "replace"},
                        {"data",
                         {{"proxies", {{"Proxy", {{"name", "Proxy"}, {"type", "Selector"}, {"all", 7}}}}},
                          {"all", {"Proxy"}}}}});
    test::await(controller.proxies().updateGroups());
    EXPECT_TRUE(container.read(groupsProvider).isEmpty());
    ASSERT_EQ(messages.notices.size(), 1);
    const QString notice = messages.notices.first();
    ASSERT_TRUE(notice.startsWith(QStringLiteral("节点解析失败,列表已清空: "))) << notice.toStdString();
    // The wording of the parse error is not fixed here. It is cut out of the notice and then
    // looked for in the core error and the log, which shows that all three carry the same text.
    const QString error = notice.mid(QStringLiteral("节点解析失败,列表已清空: ").size());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(container.read(coreErrorProvider), QStringLiteral("节点解析失败: ") + error);
    EXPECT_TRUE(logs.contains("updateGroups failed (proxy list cleared): " + error + "\n", LogLevel::error));
    ASSERT_EQ(errorEvents.size(), 1);
    EXPECT_EQ(errorEvents.first().tag, "node_parse_exception");
    // Unlike the zero-node report, this one carries no profile fields, although a profile is
    // current.
    EXPECT_EQ(errorEvents.first().context,
              (Json{{"platform", "macos"}, {"client", controller.state().ua().toStdString()}}));
}

TEST_F(ProxiesGroupsTest, LoadedGroupsOnPromotionalEntriesMoveToTheirThirdMember) {
    Profile profile = subscriptionProfile();
    useProfile(profile);
    runConfig(twoGroupConfig());
    test::await(controller.proxies().updateGroups());

    // Both groups sat on their first entry; both selections are stored at once...
    const std::optional<Profile> stored = currentProfile();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->selectedMap, (OrderedMap<QString, QString>{{"Proxy", "HK 01"}, {"Backup", "US 01"}}));
    // ...but only the last one corrected is switched in the core; the other follows with the next setup.
    ASSERT_TRUE(test::spinUntil([&] { return coreSelection("Backup") == "US 01"; }));
    // Checked only after Backup has switched; before that, Proxy would still be on its first entry
    // in any case.
    EXPECT_EQ(coreSelection("Proxy"), "官网 velyn.example");
    EXPECT_EQ(commandCount("changeProxy"), 1);
}

// One row of the repair table, filled by position, so the order of the fields matters. `now` is
// the core's choice and `selected` the one stored in the profile; an empty optional means there is
// none.
struct PromoCase {
    const char* what;
    QList<Proxy> members;
    std::optional<QString> now;
    std::optional<QString> selected;
    std::optional<QString> expected; // the stored selection afterwards
};

// Calls the repair directly with a made-up group, so no configuration is needed and only the
// stored selection is compared.
TEST_F(ProxiesGroupsTest, PromotionalSelectionRepair) {
    // The type marks these members as plain nodes, in contrast to the URLTest and Relay members
    // below, which are groups.
    const auto nodes = [](std::initializer_list<const char*> names) {
        QList<Proxy> list;
        for (const char* n : names)
            list.append(Proxy{n, "Shadowsocks", std::nullopt});
        return list;
    };
    const QList<Proxy> abcd = nodes({"A", "B", "C", "D"});
    // The stored selection outranks the core's choice: with D in the core and B stored, the result
    // is C, while A in the core and D stored leaves D. Having neither counts as sitting on the
    // first entry. Position decides, not the name, and nothing moves when there are only two
    // members or when either of the first two is a group.
    const QList<PromoCase> cases{
        {"selection on the first entry", abcd, std::nullopt, "A", "C"},
        {"selection on the second entry", abcd, "D", "B", "C"},
        {"no selection, the core on the first entry", abcd, "A", std::nullopt, "C"},
        {"no selection and no core choice", abcd, std::nullopt, std::nullopt, "C"},
        {"a real node selected", abcd, "A", "D", "D"},
        {"no selection, the core on a real node", abcd, "D", std::nullopt, std::nullopt},
        {"two members only", nodes({"A", "B"}), "A", "A", "A"},
        {"a group at the head",
         {Proxy{"Auto", "URLTest", {}}, abcd[1], abcd[2], abcd[3]},
         "Auto",
         std::nullopt,
         std::nullopt},
        {"a group second", {abcd[0], Proxy{"Chain", "Relay", {}}, abcd[2], abcd[3]}, "A", "A", "A"},
    };
    for (const PromoCase& c : cases) {
        // Each row starts from a new profile that replaces the whole list, so no selection carries
        // over from the row before.
        Profile profile = subscriptionProfile();
        if (c.selected)
            profile.selectedMap.insert("G", *c.selected);
        useProfile(profile);
        Group group;
        group.name = "G";
        group.all = c.members;
        group.now = c.now;
        controller.proxies()._autoCorrectPromoSelections({group});
        // The lookup gives an optional, so an empty expectation means that no entry was stored for
        // the group at all.
        EXPECT_EQ(currentProfile()->selectedMap.value("G"), c.expected) << c.what;
    }
}

class ProxiesSelectionTest : public ControllerWithCore {};

TEST_F(ProxiesSelectionTest, ASelectionIsStoredOnlyWhenItChanges) {
    // Without a profile nothing is stored.
    controller.proxies().updateCurrentSelectedMap("Proxy", "HK 01");
    controller.proxies().updateCurrentGroupName("GLOBAL");
    // Recording a selection does not create a profile to hold it.
    EXPECT_TRUE(container.read(profilesProvider).isEmpty());

    Profile profile = subscriptionProfile();
    profile.selectedMap.insert("Proxy", "HK 01");
    profile.currentGroupName = "Proxy";
    useProfile(profile);
    int writes = 0;
    // Listening starts after useProfile, so the setup's own writes are not counted, and the
    // subscription must stay alive for as long as writes are to be seen.
    Subscription counting =
        container.notifier(profilesProvider).listen([&](const auto&, const auto&) { ++writes; });

    controller.proxies().updateCurrentSelectedMap("Proxy", "HK 01");
    controller.proxies().updateCurrentGroupName("Proxy");
    EXPECT_EQ(writes, 0);

    controller.proxies().updateCurrentSelectedMap("Proxy", "JP 01");
    controller.proxies().updateCurrentSelectedMap("Backup", "US 01");
    controller.proxies().updateCurrentGroupName("GLOBAL");
    // One write each for the replaced node, the newly added group and the changed group name.
    EXPECT_EQ(writes, 3);
    // Starting from the original profile and comparing it whole also shows that the other fields
    // were left alone.
    Profile expected = profile;
    expected.selectedMap = {{"Proxy", "JP 01"}, {"Backup", "US 01"}};
    expected.currentGroupName = "GLOBAL";
    EXPECT_EQ(currentProfile(), expected);
}

// No profile is current here: changeProxy commands the core directly and does not depend on a
// stored selection.
TEST_F(ProxiesSelectionTest, ASwitchClosesOrResetsConnectionsAndAsksForAnIpCheck) {
    runConfig(twoGroupConfig());
    const qint64 checksBefore = container.read(checkIpNumProvider);

    test::await(controller.proxies().changeProxy("Proxy", "JP 01"));
    EXPECT_EQ(coreSelection("Proxy"), "JP 01");
    // The switch can return before this command is in the record, so the test waits for it.
    // Closing is what happens under the default settings.
    ASSERT_TRUE(test::spinUntil([&] { return commandCount("closeConnections") == 1; }));
    EXPECT_EQ(commandCount("resetConnections"), 0);
    EXPECT_EQ(container.read(checkIpNumProvider), checksBefore + 1);

    container.notifier(appSettingProvider).update([](AppSettingProps props) {
        props.closeConnections = false;
        return props;
    });
    test::await(controller.proxies().changeProxy("Proxy", "HK 01"));
    ASSERT_TRUE(test::spinUntil([&] { return commandCount("resetConnections") == 1; }));
    // Counts add up over the test, so a total still at one means that the second switch closed
    // nothing.
    EXPECT_EQ(commandCount("closeConnections"), 1);
    EXPECT_EQ(container.read(checkIpNumProvider), checksBefore + 2);

    // A switch the core refuses is not reported.
    test::await(controller.proxies().changeProxy("Proxy", "no such node"));
    // The refused switch leaves the core on the node of the previous successful one.
    EXPECT_EQ(coreSelection("Proxy"), "HK 01");
}

TEST_F(ProxiesSelectionTest, DelaysSortRequestsAndProviders) {
    controller.proxies().setDelay(Delay{"HK 01", testUrl(), 0});
    controller.proxies().setDelay(Delay{"HK 01", testUrl(), 80});
    controller.proxies().setDelay(Delay{"JP 01", "https://other.example/204", -1});
    // Delays are kept per test address and then per node. The second result for HK 01 replaces its
    // 0 with 80, while JP 01 lands under its own address and keeps its -1.
    DelayMap expected;
    expected.insert(testUrl(), {{"HK 01", 80}});
    expected.insert("https://other.example/204", {{"JP 01", -1}});
    EXPECT_EQ(controller.proxies().delayMap(), expected);

    const qint64 sortBefore = container.read(sortNumProvider);
    controller.proxies().addSortNum();
    EXPECT_EQ(container.read(sortNumProvider), sortBefore + 1);

    Json config = twoGroupConfig();
    // Nested pairs that begin with a string become objects, so "remote" is the key and therefore
    // the provider's name.
    config["proxy-providers"] = {{"remote", {{"type", "http"}, {"url", "https://sub.example/p.yaml"}}}};
    runConfig(config);
    test::await(controller.proxies().updateProviders());
    ASSERT_EQ(container.read(providersProvider).size(), 1);
    EXPECT_EQ(container.read(providersProvider).first().name, "remote");
}

} // namespace
} // namespace velyn

namespace velyn::test {

class CoreConnectionsTest : public ControllerWithCore {};

// The listing is awaited, but both closing calls return at once, so their commands are waited for
// in the record. "c1" matches no open connection, and the command is sent all the same.
TEST_F(CoreConnectionsTest, TheCoreFamilyListsAndClosesConnections) {
    runConfig(Json{{"proxies", Json::array()}, {"proxy-groups", Json::array()}, {"rules", Json::array()}});
    EXPECT_TRUE(test::await(controller.core().getConnections()).isEmpty());
    controller.core().closeConnection(QStringLiteral("c1"));
    controller.core().closeConnections();
    // Method names are compared whole, so closeConnection and closeConnections are counted
    // separately.
    ASSERT_TRUE(test::spinUntil([&] { return commandCount("closeConnections") == 1; }));
    EXPECT_TRUE(test::spinUntil([&] { return commandCount("closeConnection") == 1; }));
    EXPECT_EQ(commandCount("getConnections"), 1);
}

} // namespace velyn::test
