/*
 * Checks three pieces of core work: building the proxy groups from a proxies reply, the same
 * building through its task, and turning logs into text. A group test parses a JSON literal into
 * ProxiesData, puts it into a ComputeGroupsState and compares the groups that come back with
 * literal expectations. The table of cases looks at order and membership through a compact text
 * form, while the plain tests look at fields, shared string storage and errors. The task forms are
 * awaited and must give the result, or the error type, that the direct calls give.
 */
#include "core_test_support.h"

#include "core/core_tasks.h"

namespace velyn::test {
namespace {

ProxiesData proxiesData(const char* json) {
    return fromJson<ProxiesData>(Json::parse(json));
}

// Flattens each group to its name and its members' names, so that one list comparison checks both
// orders: B with the members n2, A and n1 becomes "B[n2,A,n1]", and a group without members "S[]".
QStringList names(const QList<Group>& groups) {
    QStringList out;
    for (const Group& group : groups) {
        QStringList members;
        for (const Proxy& proxy : group.all)
            members << proxy.name;
        out << group.name + "[" + members.join(',') + "]";
    }
    return out;
}

struct GroupsCase {
    const char* name;
    const char* proxies;
    QStringList groups;
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in a
// failure; without it the parameter would show as raw bytes.
void PrintTo(const GroupsCase& c, std::ostream* os) {
    *os << c.name;
}

class ComputeGroupsTest : public ::testing::TestWithParam<GroupsCase> {};

TEST_P(ComputeGroupsTest, BuildsTheGroupsInTheCoresOrder) {
    const GroupsCase& c = GetParam();
    ComputeGroupsState state;
    state.proxiesData = proxiesData(c.proxies);
    EXPECT_EQ(names(computeGroups(state)), c.groups);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeGroupsTest,
    ::testing::Values(
        GroupsCase{"empty proxies whatever all holds", R"({"proxies":{},"all":["G"]})", {}},
        GroupsCase{"nodes and unknown names make no group",
                   R"({"proxies":{"N":{"name":"N","type":"Shadowsocks"}},"all":["N","missing"]})",
                   {}},
        GroupsCase{"every group type counts",
                   R"({"proxies":{"S":{"name":"S","type":"Selector"},"U":{"name":"U","type":"URLTest"},
                       "F":{"name":"F","type":"Fallback"},"L":{"name":"L","type":"LoadBalance"},
                       "R":{"name":"R","type":"Relay"}},"all":["S","U","F","L","R"]})",
                   {"S[]", "U[]", "F[]", "L[]", "R[]"}},
        GroupsCase{"order of all, members in their own order, missing members left out",
                   R"({"proxies":{"B":{"name":"B","type":"Selector","all":["n2","A","gone","n1"]},
                       "A":{"name":"A","type":"URLTest","all":["n1"]},
                       "n1":{"name":"n1","type":"Vmess"},"n2":{"name":"n2","type":"Trojan"}},
                       "all":["n1","B","A"]})",
                   {"B[n2,A,n1]", "A[n1]"}}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores here, and the names must be
        // unique: two cases that differ in punctuation alone would collide.
        std::string name = info.param.name;
        // The cast below matters because isalnum is undefined for the negative values a plain char
        // can hold.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(ComputeGroups, ReadsTheMembersNameTypeAndSelection) {
    ComputeGroupsState state;
    state.proxiesData = proxiesData(R"({"proxies":{
        "G":{"name":"G","type":"Selector","all":["Auto","n"],"now":"Auto","hidden":true,"icon":"i"},
        "Auto":{"name":"Auto","type":"URLTest","all":["n"],"now":"n"},
        "n":{"name":"n","type":"Vmess"}},"all":["G"]})");
    const QList<Group> groups = computeGroups(state);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].type, GroupType::Selector);
    EXPECT_EQ(groups[0].now, QString("Auto"));
    EXPECT_EQ(groups[0].hidden, true);
    EXPECT_EQ(groups[0].icon, "i");
    ASSERT_EQ(groups[0].all.size(), 2);
    // A member that is itself a group carries its own selection, here "n"; a plain node has none.
    EXPECT_EQ(groups[0].all[0], (Proxy{"Auto", "URLTest", QString("n")}));
    EXPECT_EQ(groups[0].all[1], (Proxy{"n", "Vmess", std::nullopt}));
}

TEST(ComputeGroups, GroupsThatNameTheSameNodeShareItsTexts) {
    // A large subscription's groups name the same nodes again and again: one copy of each node's texts.
    ComputeGroupsState state;
    state.proxiesData = proxiesData(R"({"proxies":{
        "A":{"name":"A","type":"Selector","all":["n","m"]},
        "B":{"name":"B","type":"URLTest","all":["m","n"]},
        "n":{"name":"n","type":"Vmess"},"m":{"name":"m","type":"Trojan"}},"all":["A","B"]})");
    const QList<Group> groups = computeGroups(state);
    ASSERT_EQ(groups.size(), 2);
    ASSERT_EQ(groups[1].all, (QList<Proxy>{{"m", "Trojan", std::nullopt}, {"n", "Vmess", std::nullopt}}));
    // Compares addresses, not characters: equal pointers mean one shared buffer, where comparing
    // the strings would also pass for separate copies. The groups list the nodes in opposite
    // order, so index 0 of one meets index 1 of the other.
    EXPECT_EQ(groups[0].all[0].name.constData(), groups[1].all[1].name.constData());
    EXPECT_EQ(groups[0].all[0].type.constData(), groups[1].all[1].type.constData());
    EXPECT_EQ(groups[0].all[1].name.constData(), groups[1].all[0].name.constData());
}

TEST(ComputeGroups, AnUnreadableGroupOrMemberFailsTheStep) {
    for (const char* json :
         {R"({"proxies":{"G":{"name":"G","type":"Selector","all":"n"}},"all":["G"]})",
          R"({"proxies":{"G":{"type":"Selector"}},"all":["G"]})",
          R"({"proxies":{"G":{"name":"G","type":"Selector","all":["n"]},"n":{"name":"n"}},"all":["G"]})"}) {
        ComputeGroupsState state;
        // Stands outside EXPECT_THROW: reading ProxiesData has to accept these texts, and the
        // error must come from computeGroups.
        state.proxiesData = proxiesData(json);
        EXPECT_THROW(computeGroups(state), JsonReadError) << json;
    }
}

TEST(ComputeGroups, RunsOnAWorkerAndHandsFailuresBack) {
    ComputeGroupsState state;
    state.proxiesData = proxiesData(R"({"proxies":{"G":{"name":"G","type":"Relay"}},"all":["G"]})");
    EXPECT_EQ(names(await(toGroupsTask(state))), QStringList{"G[]"});
    state.proxiesData = proxiesData(R"({"proxies":{"G":{"name":"G","type":"Relay","all":{}}},"all":["G"]})");
    EXPECT_THROW(await(toGroupsTask(state)), JsonReadError);
}

TEST(EncodeLogs, JoinsTheTextFormsWithoutATrailingLineFeed) {
    // The second payload has a line feed of its own, which must come through unchanged.
    const QList<Log> logs{Log{LogLevel::info, "first", "2024-03-05 09:07:02"},
                          Log{LogLevel::error, "two\nlines", "2024-03-05 09:07:03"}};
    const QString expected =
        "Log(logLevel: LogLevel.info, payload: first, dateTime: 2024-03-05 09:07:02)\n"
        "Log(logLevel: LogLevel.error, payload: two\nlines, dateTime: 2024-03-05 09:07:03)";
    EXPECT_EQ(encodeLogs(logs), expected);
    EXPECT_EQ(await(encodeLogsTask(logs)), expected);
    // A null and an empty QString compare equal, so either passes.
    EXPECT_EQ(encodeLogs({}), QString());
}

} // namespace
} // namespace velyn::test
