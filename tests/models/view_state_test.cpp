/*
 * Covers derived states that are compared to find out whether something changed. Many cases start
 * from a base value, alter one field of a copy through with(), and check whether needSetup or
 * equality reacts. Groups are filtered by mode, and names are resolved through chains of
 * selections down to a proxy, including chains that loop. Callbacks wrapped in Operation take part
 * in equality, so they are checked both for comparing and for still being callable.
 */
#include "models/profile.h"
#include "models/view_state.h"
#include "record_checks.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

Rule rule(qint64 id, const char* value) {
    return Rule{id, QString::fromUtf8(value), std::nullopt};
}
Script script(qint64 id) {
    return Script{id, QStringLiteral("s"), QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)};
}

// The common starting point. The override mode and the DNS override are left at their defaults, so
// a case changes just the fields it is about.
SetupState base() {
    SetupState state;
    state.profileId = 1;
    state.profileLastUpdateDate = 1000;
    state.addedRules = {rule(1, "DOMAIN,a.com,DIRECT"), rule(2, "DOMAIN,b.com,Proxy")};
    state.script = script(9);
    return state;
}

TEST(SetupStates, NeedSetup) {
    const SetupState last = base();
    const auto in = [](OverwriteType type, SetupState state) {
        return with(state, &SetupState::overwriteType, type);
    };
    const auto rulesSwapped =
        with(base(), &SetupState::addedRules, QList<Rule>{base().addedRules[1], base().addedRules[0]});
    const auto otherScript = with(base(), &SetupState::script, std::optional<Script>(script(10)));
    const auto otherRules = with(base(), &SetupState::addedRules, QList<Rule>{rule(3, "MATCH,DIRECT")});
    Dns otherDns;
    otherDns.listen = QStringLiteral("127.0.0.1:53");

    // Within one mode, the part that the mode uses decides: the script in script mode, the rules
    // and their order in standard mode. When the mode itself changed, a difference in either part
    // calls for setup, but the mode change alone does not. DNS settings count while the override
    // is on, and switching it on counts as well. Without a last state there is nothing to compare,
    // and the answer is false.
    const struct {
        const char* name;
        SetupState current;
        std::optional<SetupState> last;
        bool expected;
    } cases[] = {
        {"no last state, even for another profile",
         with(base(), &SetupState::profileId, std::optional<qint64>(2)), std::nullopt, false},
        {"equal states", base(), last, false},
        {"another profile", with(base(), &SetupState::profileId, std::optional<qint64>(2)), last, true},
        {"a newer profile file",
         with(base(), &SetupState::profileLastUpdateDate, std::optional<qint64>(2000)), last, true},
        {"script mode, same script, other rules", in(OverwriteType::script, otherRules),
         in(OverwriteType::script, last), false},
        {"script mode, other script", in(OverwriteType::script, otherScript), in(OverwriteType::script, last),
         true},
        {"script mode, script removed",
         in(OverwriteType::script, with(base(), &SetupState::script, std::optional<Script>())),
         in(OverwriteType::script, last), true},
        {"standard mode, same rules in another order", rulesSwapped, last, true},
        {"standard mode, other script", otherScript, last, false},
        {"only the override mode changed", in(OverwriteType::script, base()), last, false},
        {"override mode and rules changed", in(OverwriteType::script, otherRules), last, true},
        {"override mode and script changed", in(OverwriteType::script, otherScript), last, true},
        {"DNS override off in both, other DNS", with(base(), &SetupState::dns, otherDns), last, false},
        {"DNS override switched on", with(base(), &SetupState::overrideDns, true), last, true},
        {"DNS override on in both, other DNS",
         with(with(base(), &SetupState::overrideDns, true), &SetupState::dns, otherDns),
         with(last, &SetupState::overrideDns, true), true},
        {"DNS override on in both, same DNS", with(base(), &SetupState::overrideDns, true),
         with(last, &SetupState::overrideDns, true), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.current.needSetup(c.last), c.expected) << c.name;
}

Group viewGroup(const char* name, std::optional<bool> hidden, std::optional<QString> now = {}) {
    Group g;
    g.name = QString::fromUtf8(name);
    g.hidden = hidden;
    g.now = std::move(now);
    g.all = {Proxy{QStringLiteral("n1"), QStringLiteral("ss"), QStringLiteral("x")}};
    return g;
}

TEST(GroupsStates, PerMode) {
    const QList<Group> groups{viewGroup("GLOBAL", false, QStringLiteral("a")),
                              viewGroup("Proxy", false, QStringLiteral("b")), viewGroup("Hidden", true),
                              viewGroup("NoFlag", std::nullopt)};
    const auto names = [](const GroupsState& state) {
        QStringList list;
        for (const auto& g : state.value)
            list << g.name;
        return list.join(QLatin1Char(','));
    };
    // Rule mode drops GLOBAL and keeps a group if hidden is explicitly false, so NoFlag goes as
    // well as Hidden. Global mode keeps all four, and direct mode none.
    EXPECT_EQ(names(GroupsState::of(groups, Mode::rule)), QStringLiteral("Proxy"));
    EXPECT_EQ(names(GroupsState::of(groups, Mode::global)), QStringLiteral("GLOBAL,Proxy,Hidden,NoFlag"));
    EXPECT_TRUE(GroupsState::of(groups, Mode::direct).value.isEmpty());

    const GroupsState ruleState = GroupsState::of(groups, Mode::rule);
    // now holds an empty text here and is not unset: an unset optional would not equal QString().
    // The check in global mode below shows the use of this, as choosing another proxy leaves the
    // state equal.
    EXPECT_EQ(ruleState.value[0].now, QString());
    EXPECT_EQ(ruleState.value[0].all[0].now, QString());
    QList<Group> reselected = groups;
    reselected[1].now = QStringLiteral("c");
    reselected[1].all[0].now = QStringLiteral("y");
    EXPECT_EQ(GroupsState::of(reselected, Mode::global), GroupsState::of(groups, Mode::global));
}

TEST(TrayTitleStates, NewestSampleOrZeros) {
    // An empty list gives zeros; otherwise the last entry is taken as the newest.
    EXPECT_EQ(TrayTitleState::of({}, true), (TrayTitleState{Traffic{0, 0}, true}));
    EXPECT_EQ(TrayTitleState::of({Traffic{1, 2}, Traffic{3, 4}}, false),
              (TrayTitleState{Traffic{3, 4}, false}));
}

Group selector(const char* name, QList<const char*> members, std::optional<QString> now = {},
               std::optional<QString> testUrl = {}) {
    Group g;
    g.name = QString::fromUtf8(name);
    for (const char* member : members)
        g.all.append(Proxy{QString::fromUtf8(member), QStringLiteral("x"), {}});
    g.now = std::move(now);
    g.testUrl = std::move(testUrl);
    return g;
}

TEST(SelectedProxyStates, FollowTheChainOfGroups) {
    // Outer selects Inner, Inner selects n2, and n2 is no group, so the search ends there. Outer's
    // test address is not kept, because Inner, passed later, has none. LoopA goes to LoopB and
    // back to LoopA, where it stops with LoopB's address.
    const QList<Group> groups{
        selector("Outer", {"Inner", "n1"}, QStringLiteral("Inner"), QStringLiteral("https://outer")),
        selector("Inner", {"n2", "n3"}, QStringLiteral("n2")),
        selector("Tested", {"n4", "n5"}, std::nullopt, QStringLiteral("https://tested")),
        selector("Empty", {}),
        selector("LoopA", {"LoopB"}, QStringLiteral("LoopB")),
        selector("LoopB", {"LoopA"}, QStringLiteral("LoopA"), QStringLiteral("https://b")),
        selector("Self", {"Self"}, QStringLiteral("Self")),
    };
    // Tested has no now of its own, so its choice n5 comes from this map.
    OrderedMap<QString, QString> selected{{QStringLiteral("Tested"), QStringLiteral("n5")}};
    const auto resolve = [&](const char* name) {
        return computeRealSelectedProxyState(QString::fromUtf8(name), groups, selected);
    };
    // An empty name gives false in the second field, while a name that fits no group is returned
    // as it is, with true.
    EXPECT_EQ(resolve(""), (SelectedProxyState{QString(), false, std::nullopt}));
    EXPECT_EQ(resolve("n9"), (SelectedProxyState{QStringLiteral("n9"), true, std::nullopt}));
    EXPECT_EQ(resolve("Tested"),
              (SelectedProxyState{QStringLiteral("n5"), true, QStringLiteral("https://tested")}));
    // The test address comes from the last viewGroup passed through, absent when it has none.
    EXPECT_EQ(resolve("Outer"), (SelectedProxyState{QStringLiteral("n2"), true, std::nullopt}));
    // With no members and no selection, the group's own name is the result.
    EXPECT_EQ(resolve("Empty"), (SelectedProxyState{QStringLiteral("Empty"), true, std::nullopt}));
    // Cycles end at the first viewGroup met a second time.
    EXPECT_EQ(resolve("LoopA"),
              (SelectedProxyState{QStringLiteral("LoopA"), true, QStringLiteral("https://b")}));
    EXPECT_EQ(resolve("Self"), (SelectedProxyState{QStringLiteral("Self"), true, std::nullopt}));
}

TEST(Tuples, CompareByContent) {
    const QList<QString> first{QStringLiteral("a"), QStringLiteral("b")};
    QList<QString> second;
    // Built by appending, so the two lists do not share storage and must be compared by content.
    second << QStringLiteral("a") << QStringLiteral("b");
    EXPECT_EQ((VM2<bool, QList<QString>>{true, first}), (VM2<bool, QList<QString>>{true, second}));
    EXPECT_NE((VM2<bool, QList<QString>>{false, first}), (VM2<bool, QList<QString>>{true, second}));
    EXPECT_EQ((VM3<Mode, qint64, bool>{Mode::rule, 7890, true}),
              (VM3<Mode, qint64, bool>{Mode::rule, 7890, true}));
    EXPECT_EQ(toText(VM3<Mode, qint64, bool>{Mode::rule, 7890, true}),
              QStringLiteral("VM3<Mode, int, bool>(a: Mode.rule, b: 7890, c: true)"));
    EXPECT_EQ(toText(VM5<qint64, qint64, qint64, qint64, qint64>{7890, 0, 0, 0, 0}),
              QStringLiteral("VM5<int, int, int, int, int>(a: 7890, b: 0, c: 0, d: 0, e: 0)"));
}

TEST(Messages, SameMessageWhateverItsDuration) {
    int pressed = 0;
    // retry holds a reference to pressed, which therefore has to exist whenever the action is
    // called.
    const Operation<void()> retry([&] { ++pressed; });
    const CommonMessage message{QStringLiteral("id-1"), QStringLiteral("Saved"), std::chrono::seconds(3),
                                MessageAction{QStringLiteral("Retry"), retry}};
    // duration is left out of equality, while text and action count.
    EXPECT_EQ(message, with(message, &CommonMessage::duration, std::chrono::milliseconds(100)));
    EXPECT_NE(message, with(message, &CommonMessage::text, QStringLiteral("Other")));
    // The label is the same, so the difference comes from the callback.
    EXPECT_NE(message, with(message, &CommonMessage::actionState,
                            std::optional<MessageAction>(
                                MessageAction{QStringLiteral("Retry"), Operation<void()>([] {})})));
    message.actionState->action();
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(CommonMessage{}.duration, std::chrono::seconds(3));
}

TEST(AppBars, SearchStatesCompareTheirCallbackAndQuery) {
    struct Page {
        QString last;
        void search(const QString& query) { last = query; }
    } page;
    using Search = Operation<void(const QString&)>;
    // bound is called twice in this test for the same object and method, and the two results must
    // compare equal. page is passed by address and must still exist when onSearch is called.
    const AppBarSearchState closed{Search::bound(&page, &Page::search), true, std::nullopt};
    // An unset query and an empty one are different states.
    const AppBarSearchState opened =
        with(closed, &AppBarSearchState::query, std::optional<QString>(QString()));
    EXPECT_NE(closed, opened);
    EXPECT_EQ(with(opened, &AppBarSearchState::query, std::optional<QString>()),
              (AppBarSearchState{Search::bound(&page, &Page::search), true, std::nullopt}));
    opened.onSearch(QStringLiteral("hk"));
    EXPECT_EQ(page.last, QStringLiteral("hk"));

    const AppBarState bar{{}, closed, std::nullopt};
    // The third part differs, unset against QVariant(1), yet the bars are equal, so it takes no
    // part in equality.
    EXPECT_EQ(bar, (AppBarState{{}, closed, QVariant(1)}));
    EXPECT_NE(bar, (AppBarState{{}, opened, std::nullopt}));
    EXPECT_EQ(NetworkDetectionState{}, (NetworkDetectionState{true, std::nullopt}));
}

} // namespace
} // namespace velyn
