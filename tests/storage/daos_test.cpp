/*
 * Runs the profile, script and rule DAOs against a real database file and compares what comes back
 * with what was stored. Writes go through setAll, restore or a Batch, and reads go through db.get
 * with a query from a DAO. Where the stored form itself matters, raw SQL on the same connection
 * reads columns or plants values that the converters must accept or refuse. Three things recur:
 * how order is assigned and sorted, what is lost in conversion, and which links give a profile its
 * rules.
 */
#include "storage/daos.h"
#include "storage/database.h"

#include "storage_rows.h"
#include "temp_home.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::await;
using test::idsOf;
using test::linkOf;
using test::profileWith;

class DaoTest : public ::testing::Test {
protected:
    DaoTest()
        : db([path = home.file(QStringLiteral("database.sqlite"))] { return test::readyPath(path); }) {}

    QList<Profile> profiles() { return await(db.get(db.profilesDao().all())); }
    QList<Rule> rulesFor(qint64 profileId) { return await(db.get(db.rulesDao().allAddedRules(profileId))); }
    // Goes past the DAOs and their converters, so a test can store text that they would not write
    // themselves.
    void execute(const QString& sql, QList<SqlValue> parameters = {}) {
        await(db.connection().execute({sql, std::move(parameters)}));
    }

    // Must stay declared before db: the initializer of db reads home, and members are destroyed in
    // reverse order, so db goes while home still exists.
    test::TempHome home;
    Database db;
};

TEST_F(DaoTest, AProfileComesBackAsItWasStoredWithWholeSeconds) {
    Profile profile = profileWith(7421806616956936192, 3, QStringLiteral("工作 ✓"));
    profile.currentGroupName = QStringLiteral("Proxy");
    profile.lastUpdateDate = QDateTime(QDate(2024, 3, 5), QTime(12, 34, 56, 789));
    profile.subscriptionInfo = SubscriptionInfo{1, 2, 3, 1735689600};
    profile.autoUpdate = false;
    profile.selectedMap.insert(QStringLiteral("Proxy"), QStringLiteral("日本 01"));
    profile.selectedMap.insert(QStringLiteral("Auto"), QStringLiteral("a"));
    profile.unfoldSet.insert(QStringLiteral("Proxy"));
    profile.overwriteType = OverwriteType::script;
    profile.scriptId = 42;
    await(db.profilesDao().setAll({profile}));

    // setAll numbers profiles by their place in the list, so the given order 3 is stored as 0.
    Profile expected = with(profile, &Profile::order, std::optional<qint64>(0));
    // Dates are stored in whole seconds: the 789 milliseconds are cut off, not rounded up to
    // second 57.
    expected.lastUpdateDate = QDateTime(QDate(2024, 3, 5), QTime(12, 34, 56));
    const QList<Profile> stored = profiles();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first(), expected) << toText(stored.first()).toStdString();
    EXPECT_EQ(stored.first().lastUpdateDate->timeSpec(), Qt::LocalTime);

    const auto raw = await(db.connection().select({QStringLiteral("SELECT * FROM profiles"), {}}));
    EXPECT_EQ(std::get<QString>(raw.first()[u"subscription_info"]),
              QStringLiteral(R"({"upload":1,"download":2,"total":3,"expire":1735689600})"));
    // The map keeps insertion order in its JSON: Proxy was inserted before Auto and stays first,
    // where sorted keys would swap them.
    EXPECT_EQ(std::get<QString>(raw.first()[u"selected_map"]),
              QStringLiteral(R"({"Proxy":"日本 01","Auto":"a"})"));
    EXPECT_EQ(std::get<QString>(raw.first()[u"overwrite_type"]), QStringLiteral("script"));
}

TEST_F(DaoTest, ReplaceAllKeepsExactlyTheGivenProfilesInListOrder) {
    const Profile a = profileWith(1), b = profileWith(2), c = profileWith(3);
    await(db.profilesDao().setAll({a, b, c}));
    // The second list both reorders and deletes: b gets order 0, a gets order 1, and c is removed
    // because it is not listed.
    await(db.profilesDao().setAll({b, a}));
    const QList<Profile> stored = profiles();
    EXPECT_EQ(idsOf(stored), (QList<qint64>{2, 1}));
    EXPECT_EQ(stored[0].order, 0);
    EXPECT_EQ(stored[1].order, 1);

    await(db.profilesDao().setAll({}));
    EXPECT_TRUE(profiles().isEmpty());
}

TEST_F(DaoTest, ProfilesAreOrderedByOrderWithTheUnorderedLastThenById) {
    Batch batch;
    // Unlike setAll, this keeps the orders as given. Orders 0 and 1 put 9 before 7, and the two
    // profiles without an order follow by id, 3 before 5.
    ProfilesDao::putAllWithBatch(
        batch, {Conversions::toCompanion(profileWith(7, 1)), Conversions::toCompanion(profileWith(5)),
                Conversions::toCompanion(profileWith(9, 0)), Conversions::toCompanion(profileWith(3))});
    await(db.runBatch(batch));
    EXPECT_EQ(idsOf(profiles()), (QList<qint64>{9, 7, 3, 5}));
}

TEST_F(DaoTest, TheCompanionOfAProfile) {
    struct Case {
        std::optional<qint64> own;
        std::optional<qint64> given;
        std::optional<qint64> stored;
    };
    // A given order wins over the profile's own (5 and 2 give 2), the own one is used when none is
    // given, and with neither the column is null.
    for (const Case& c :
         {Case{5, 2, 2}, Case{5, std::nullopt, 5}, Case{std::nullopt, std::nullopt, std::nullopt}})
        EXPECT_EQ(Conversions::toCompanion(profileWith(1, c.own), c.given).order.value(), c.stored);

    Profile odd = profileWith(1);
    // 1500 microseconds are 1.5 milliseconds, and the fraction is dropped. The default is one day:
    // 24 * 60 * 60 * 1000 = 86400000.
    odd.autoUpdateDuration = std::chrono::microseconds(1500);
    EXPECT_EQ(Conversions::toCompanion(odd).autoUpdateDurationMillis.value(), 1);
    EXPECT_EQ(Conversions::toCompanion(profileWith(1)).autoUpdateDurationMillis.value(), 86400000);

    const auto link = Conversions::toCompanion(linkOf(7, 42, RuleScene::added));
    // The key joins profile id, rule id and scene with underscores, so linking the same three
    // again gives the same key.
    EXPECT_EQ(link.id.value(), QStringLiteral("7_42_added"));
    EXPECT_TRUE(link.order.present());
    EXPECT_FALSE(link.rowid.present());
}

TEST_F(DaoTest, StoredValuesReadBackByTheirConverters) {
    await(db.profilesDao().setAll({profileWith(1)}));
    // Only the column name is put into the text; the value is bound to the question mark.
    const QString update = QStringLiteral("UPDATE profiles SET %1 = ? WHERE id = 1");
    execute(update.arg(QStringLiteral("subscription_info")), {nullptr});
    EXPECT_EQ(profiles().first().subscriptionInfo, std::nullopt);
    // Counters that are all zero are still a subscription info, distinct from the NULL above,
    // which reads as none.
    execute(update.arg(QStringLiteral("subscription_info")),
            {QStringLiteral(R"({"upload":0,"download":0,"total":0,"expire":0})")});
    EXPECT_EQ(profiles().first().subscriptionInfo, SubscriptionInfo{});
    // A repeated entry collapses into its first place: b, a, b reads as b, a.
    execute(update.arg(QStringLiteral("unfold_set")), {QStringLiteral(R"(["b","a","b"])")});
    EXPECT_EQ(profiles().first().unfoldSet.values(),
              (QList<QString>{QStringLiteral("b"), QStringLiteral("a")}));
    execute(update.arg(QStringLiteral("auto_update")), {qint64(0)});
    EXPECT_FALSE(profiles().first().autoUpdate);
    EXPECT_EQ(profiles().first().order, 0);
    // The column name is an SQL keyword and needs the quotes.
    execute(update.arg(QStringLiteral("\"order\"")), {nullptr});
    EXPECT_EQ(profiles().first().order, std::nullopt);
}

TEST_F(DaoTest, AnUnreadableRowFailsTheWholeQuery) {
    await(db.profilesDao().setAll({profileWith(1), profileWith(2)}));
    const QString update = QStringLiteral("UPDATE profiles SET %1 = ? WHERE id = 2");
    // SQLite accepts these values as ordinary text. They fail only when a row is turned into a
    // Profile: a wrong value type, a wrong element type, an unknown name and broken JSON.
    const std::pair<QString, SqlValue> damages[] = {
        {QStringLiteral("selected_map"), QStringLiteral(R"({"Proxy": 1})")},
        {QStringLiteral("unfold_set"), QStringLiteral(R"(["a", 2])")},
        {QStringLiteral("overwrite_type"), QStringLiteral("unknown")},
        {QStringLiteral("subscription_info"), QStringLiteral("{not json")},
    };
    for (const auto& [column, value] : damages) {
        SCOPED_TRACE(column.toStdString());
        // Writes row 2 whole again, so that damage left by the previous case cannot make this one
        // pass. Row 1 stays readable throughout, yet the query returns nothing of it.
        await(db.profilesDao().setAll({profileWith(1), profileWith(2)}));
        execute(update.arg(column), {value});
        EXPECT_THROW(profiles(), RowReadError);
    }
}

TEST_F(DaoTest, TheRulesOfAProfile) {
    const qint64 p = 100, q = 200;
    // A link without profile and scene applies its rule to every profile. Here rule 1 is such a
    // rule, but p disables it and keeps just its own rule 2, q gets rules 1 and 3, and the unknown
    // profile 300 gets rule 1 alone.
    await(db.restore({profileWith(p), profileWith(q)}, {},
                     {Rule{1, QStringLiteral("R1"), {}}, Rule{2, QStringLiteral("R2"), {}},
                      Rule{3, QStringLiteral("R3"), {}}},
                     {linkOf(std::nullopt, 1, std::nullopt), linkOf(p, 2, RuleScene::added),
                      linkOf(q, 3, RuleScene::added), linkOf(p, 1, RuleScene::disabled)}));
    EXPECT_EQ(rulesFor(p), (QList<Rule>{Rule{2, QStringLiteral("R2"), {}}}));
    EXPECT_EQ(rulesFor(q),
              (QList<Rule>{Rule{1, QStringLiteral("R1"), {}}, Rule{3, QStringLiteral("R3"), {}}}));
    EXPECT_EQ(rulesFor(300), (QList<Rule>{Rule{1, QStringLiteral("R1"), {}}}));
}

TEST_F(DaoTest, ARuleLinkedTwiceComesTwiceAndScenesWithoutMeaningGiveNothing) {
    const qint64 p = 100;
    // Rule 1 reaches p by its own link and by the general one, and the results are not merged.
    // Rule 2 is linked as custom and without a scene, and neither counts as added.
    await(db.restore({}, {}, {Rule{1, QStringLiteral("R1"), {}}, Rule{2, QStringLiteral("R2"), {}}},
                     {linkOf(p, 1, RuleScene::added), linkOf(std::nullopt, 1, std::nullopt),
                      linkOf(p, 2, RuleScene::custom), linkOf(p, 2, std::nullopt)}));
    EXPECT_EQ(idsOf(rulesFor(p)), (QList<qint64>{1, 1}));
}

TEST_F(DaoTest, RestoreWritesNothingForNothingAndReplacesScriptsRulesAndLinks) {
    await(db.restore({profileWith(1)},
                     {Script{5, QStringLiteral("s"), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 600))}},
                     {Rule{1, QStringLiteral("R1"), {}}}, {linkOf(std::nullopt, 1, std::nullopt)}));
    const auto scripts = await(db.get(db.scriptsDao().all()));
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_EQ(scripts.first().lastUpdateTime, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));

    // Let the first restore's change notice arrive before counting.
    test::settle(db);
    int changes = 0;
    QObject::connect(&db.connection(), &DatabaseConnection::tablesChanged, [&] { ++changes; });
    // With nothing in any list, restore must not clear the tables either: a delete of the stored
    // rows would raise a change notice.
    await(db.restore({}, {}, {}, {}));
    test::settle(db);
    EXPECT_EQ(changes, 0);

    // Once there is something to restore, empty lists do clear scripts, rules and links. Profiles
    // are merged instead: 1 stays, and 2 keeps its order 4 and so comes before 1, which has none.
    await(db.restore({profileWith(2, 4)}, {}, {}, {}));
    EXPECT_EQ(idsOf(profiles()), (QList<qint64>{2, 1}));
    EXPECT_EQ(profiles().first().order, 4);
    EXPECT_TRUE(await(db.get(db.scriptsDao().all())).isEmpty());
    EXPECT_TRUE(rulesFor(1).isEmpty());
    EXPECT_TRUE(
        await(db.connection().select({QStringLiteral("SELECT * FROM profile_rule_mapping"), {}})).isEmpty());
}

TEST_F(DaoTest, TheLaterOfTwoRowsWithOneKeyWins) {
    Batch batch;
    // Both links get the same key, so one row remains. Two rows would return the rule twice.
    RulesDao::restoreWithBatch(
        batch, {Rule{1, QStringLiteral("old"), {}}, Rule{1, QStringLiteral("new"), {}}},
        {linkOf(std::nullopt, 1, std::nullopt), linkOf(std::nullopt, 1, std::nullopt)});
    await(db.runBatch(batch));
    EXPECT_EQ(rulesFor(9), (QList<Rule>{Rule{1, QStringLiteral("new"), {}}}));
}

} // namespace
} // namespace velyn
