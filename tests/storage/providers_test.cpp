/*
 * Checks the notifiers that present the profiles, scripts and added rules of the database to
 * listeners. Putting or deleting a profile changes the notifier's state at once, and the database
 * write and the renewed query follow. Checks before settle(db) therefore see the immediate state,
 * and those after it what the database has reported. Listeners should hear of a list only when it
 * differs from the one they know, which is why many tests count the states heard.
 */
#include "state/database_providers.h"

#include "storage_rows.h"
#include "temp_home.h"

#include <gtest/gtest.h>

#include <functional>

namespace velyn {
namespace {

using test::await;
using test::idsOf;
using test::profileWith;
using test::settle;

class ProvidersTest : public ::testing::Test {
protected:
    ProvidersTest()
        : db([path = home.file(QStringLiteral("database.sqlite"))] { return test::readyPath(path); }) {}

    QList<Profile> stored() { return await(db.get(db.profilesDao().all())); }

    // The constructor of db takes its path from home, so home has to be declared first; it also
    // outlives the database.
    test::TempHome home;
    Database db;
};

// Records what the listeners of a notifier heard.
template <typename T> struct Heard {
    explicit Heard(Notifier<T>& notifier)
        : subscription(notifier.listen([this](const T&, const T& next) { states.append(next); })) {}
    // Declared before the subscription, so the list exists before the callback can run and is
    // destroyed after listening has ended. The callback holds this, so a Heard must stay where it
    // was built.
    QList<T> states;
    Subscription subscription;
};

TEST_F(ProvidersTest, TheListFollowsTheStoredProfiles) {
    await(db.profilesDao().setAll({profileWith(1), profileWith(2)}));
    Profiles profiles(db);
    // The first query has not answered yet, so the list starts out empty.
    EXPECT_TRUE(profiles.state().isEmpty());
    settle(db);
    EXPECT_EQ(idsOf(profiles.state()), (QList<qint64>{1, 2}));
}

TEST_F(ProvidersTest, PutReplacesInPlaceAtOnceAndStoresTheProfile) {
    await(db.profilesDao().setAll({profileWith(1), profileWith(2), profileWith(3)}));
    Profiles profiles(db);
    settle(db);
    Heard<QList<Profile>> heard(profiles);

    profiles.put(profileWith(2, 1, QStringLiteral("renamed")));
    // Heard before settle(), so the new label does not wait for the write.
    ASSERT_EQ(heard.states.size(), 1);
    EXPECT_EQ(profiles.state()[1].label, QStringLiteral("renamed"));
    EXPECT_EQ(stored()[1].label, QStringLiteral("renamed"));
    settle(db);
    EXPECT_EQ(heard.states.size(), 1); // the stored list is the same
}

TEST_F(ProvidersTest, APutProfileGetsAUniqueLabelAndANewOneStaysLast) {
    await(db.profilesDao().setAll({profileWith(1, {}, QStringLiteral("Work")), profileWith(2)}));
    Profiles profiles(db);
    settle(db);
    // Profile 1 already has the label "Work", so this one becomes "Work(1)". Without an order it
    // must still be last once the list has been read back from the database.
    profiles.put(profileWith(3, std::nullopt, QStringLiteral("Work")));
    EXPECT_EQ(profiles.state().last().label, QStringLiteral("Work(1)"));
    settle(db);
    EXPECT_EQ(idsOf(profiles.state()), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(profiles.state().last().order, std::nullopt);
}

TEST_F(ProvidersTest, AnUpdateTimeIsKeptInWholeSecondsSoTheStoredListChangesNothing) {
    Profiles profiles(db);
    settle(db);
    Heard<QList<Profile>> heard(profiles);
    Profile profile = profileWith(1);
    // The 345 milliseconds are cut off by put(). If they stayed in the state, the list read back
    // with whole seconds would differ and listeners would be told a second time.
    profile.lastUpdateDate = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2, 345));
    profiles.put(profile);
    EXPECT_EQ(profiles.state().first().lastUpdateDate, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));
    settle(db);
    EXPECT_EQ(heard.states.size(), 1);
    EXPECT_EQ(profiles.state(), stored());
}

TEST_F(ProvidersTest, DeletingAnUnknownProfileTellsNobodyAndRunsNoQueryAgain) {
    await(db.profilesDao().setAll({profileWith(1)}));
    Profiles profiles(db);
    settle(db);
    int reads = 0;
    // Counts how often the query delivers, which the notifier's listeners cannot show: 1 for the
    // first load, still 1 after deleting the unknown 99, and 2 after deleting profile 1.
    QueryStream<Profile> watcher(db.connection(), db.profilesDao().all(), [&](const auto&) { ++reads; });
    settle(db);
    Heard<QList<Profile>> heard(profiles);

    profiles.del(99);
    settle(db);
    EXPECT_TRUE(heard.states.isEmpty());
    EXPECT_EQ(reads, 1);

    profiles.del(1);
    EXPECT_EQ(heard.states.size(), 1);
    EXPECT_TRUE(profiles.state().isEmpty());
    settle(db);
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(ProvidersTest, SetAndReorderNumbersTheStoredProfiles) {
    Batch batch;
    // Written as a batch to store orders with gaps, 5 and 9, which the reordering turns into 0 and
    // 1.
    ProfilesDao::putAllWithBatch(
        batch, {Conversions::toCompanion(profileWith(1, 5)), Conversions::toCompanion(profileWith(2, 9))});
    await(db.runBatch(batch));
    Profiles profiles(db);
    settle(db);
    Heard<QList<Profile>> heard(profiles);

    profiles.setAndReorder(profiles.state());
    // The list handed in equals the current state, so there is nothing to tell yet; the new
    // numbers arrive with the query after the write.
    EXPECT_TRUE(heard.states.isEmpty());
    settle(db);
    ASSERT_EQ(heard.states.size(), 1);
    EXPECT_EQ(profiles.state()[0].order, 0);
    EXPECT_EQ(profiles.state()[1].order, 1);

    profiles.setAndReorder(profiles.state());
    settle(db);
    EXPECT_EQ(heard.states.size(), 1);
}

// When the disk refuses a changing operation's write, the list goes back to the stored one and the failure
// is told, once for each write.
TEST_F(ProvidersTest, AFailedWritePutsTheStoredListBackAndIsTold) {
    await(db.profilesDao().setAll({profileWith(1), profileWith(2)}));
    Profiles profiles(db);
    settle(db);
    const QList<Profile> before = profiles.state();
    ASSERT_EQ(before.size(), 2);
    QStringList told;
    profiles.onWriteFailed([&](const QString& operation) { told << operation; });
    const std::pair<QString, std::function<void()>> writes[] = {
        {QStringLiteral("Profiles.put"), [&] { profiles.put(profileWith(2, 1, QStringLiteral("renamed"))); }},
        {QStringLiteral("Profiles.put"), [&] { profiles.put(profileWith(3)); }},
        {QStringLiteral("Profiles.del"), [&] { profiles.del(1); }},
        {QStringLiteral("Profiles.setAndReorder"), [&] { profiles.setAndReorder({before[1], before[0]}); }},
    };
    test::FileSizeLimit full(16); // as a full disk
    for (const auto& [operation, write] : writes) {
        // Cleared for each write, so that exactly one report per operation is demanded.
        told.clear();
        write();
        settle(db);
        EXPECT_EQ(told, QStringList{operation});
        EXPECT_EQ(profiles.state(), before) << operation.toStdString();
    }
    EXPECT_EQ(stored(), before);
}

TEST_F(ProvidersTest, ScriptsLoadAndTellOnlyOfAChangedList) {
    const Script script{1, QStringLiteral("s"), QDateTime(QDate(2024, 1, 1), QTime(0, 0))};
    await(db.restore({}, {script}, {}, {}));
    Scripts scripts(db);
    EXPECT_TRUE(scripts.state().isLoading());
    EXPECT_EQ(await(scripts.current()), QList<Script>{script});
    settle(db);
    EXPECT_TRUE(scripts.state().hasValue() && !scripts.state().hasError());

    Heard<AsyncValue<QList<Script>>> heard(scripts);
    await(db.restore({}, {script}, {}, {})); // the same list again
    settle(db);
    EXPECT_TRUE(heard.states.isEmpty());
    // Restoring replaces what was stored, so leaving out the script removes it, and listeners get
    // an empty list as a loaded value.
    await(db.restore({profileWith(1)}, {}, {}, {}));
    settle(db);
    ASSERT_EQ(heard.states.size(), 1);
    EXPECT_EQ(heard.states.first().value, QList<Script>{});
}

TEST_F(ProvidersTest, WatchersOfOneProfileShareTheirRuleQuery) {
    AddedRuleStreams family(db);
    auto first = family.watch(7);
    auto second = family.watch(7);
    auto other = family.watch(8);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_EQ(first->name(), QStringLiteral("addedRuleStreamProvider(7)"));

    QList<QList<Rule>> heard;
    const Subscription listening =
        first->listen([&](const QueryResult<Rule>& result) { heard << *result.values; });
    EXPECT_TRUE(await(first->first()).isEmpty());
    // The link names no profile, so the rule applies to every one and reaches the watcher of
    // profile 7.
    await(db.restore({}, {}, {Rule{1, QStringLiteral("R1"), {}}},
                     {test::linkOf(std::nullopt, 1, std::nullopt)}));
    settle(db);
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_EQ(heard.last(), (QList<Rule>{Rule{1, QStringLiteral("R1"), {}}}));

    // The family must not keep a stream alive itself: when the last watcher lets go, the stream
    // for 8 is destroyed, and the next watch(8) has to make a new one.
    const std::weak_ptr<AddedRuleStream> released = other;
    other.reset();
    EXPECT_TRUE(released.expired());
    EXPECT_NE(family.watch(8), nullptr);
}

} // namespace
} // namespace velyn
