/*
 * Exercises the database from the creation of its file up to queries that re-run after writes. A
 * Database gets its path from a callback, and its put, remove, get and runBatch run in the order
 * in which they were sent. After a committed write, a QueryStream whose query names a touched
 * table runs again and hands its result to a listener on this thread. Results arrive as posted
 * events, so tests call settle before they count them. The helpers build rows and queries in plain
 * column form, without the DAOs.
 */
#include "storage/database.h"

#include "support/async.h"
#include "temp_home.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::await;
using test::readAll;

// Takes the path by value so that the coroutine holds its own copy, whatever becomes of the
// caller's string.
QCoro::Task<QString> readyDatabasePath(QString path) {
    co_return path;
}

// Leaves out the columns that may be null. The places of label (1) and url (2) matter, because a
// test below changes them by index. An autoUpdate other than 0 or 1 breaks the CHECK of the table,
// which is how tests provoke a refused write.
ColumnValues profileRow(qint64 id, qint64 autoUpdate = 1) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("label"), QStringLiteral("p%1").arg(id)},
            {QStringLiteral("url"), QStringLiteral("https://example.com/sub?token=x")},
            {QStringLiteral("overwrite_type"), QStringLiteral("standard")},
            {QStringLiteral("auto_update_duration_millis"), qint64(86400000)},
            {QStringLiteral("auto_update"), autoUpdate},
            {QStringLiteral("selected_map"), QStringLiteral("{}")},
            {QStringLiteral("unfold_set"), QStringLiteral("[]")}};
}

ColumnValues ruleRow(qint64 id, const QString& value) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("value"), value}};
}

ColumnValues linkRow(const QString& key, std::optional<qint64> profileId, qint64 ruleId) {
    return {{QStringLiteral("id"), key},
            {QStringLiteral("profile_id"), profileId ? SqlValue(*profileId) : SqlValue(nullptr)},
            {QStringLiteral("rule_id"), ruleId}};
}

// A query has three parts: the statement, the tables it depends on, and the reader for one row.
// The table list decides which writes make a watched query run again. The ORDER BY gives results
// that can be compared as lists.
Query<qint64> idsOf(const TableInfo& table) {
    return {
        {QStringLiteral("SELECT \"id\" FROM ") + quoted(table.name) + QStringLiteral(" ORDER BY \"id\""), {}},
        {table.name},
        [](const SqlRow& row) { return std::get<qint64>(row[u"id"]); }};
}

Query<QString> linkKeys() {
    return {{QStringLiteral("SELECT \"id\" FROM \"profile_rule_mapping\" ORDER BY \"id\""), {}},
            {Schema::profileRuleLinks().name},
            [](const SqlRow& row) { return std::get<QString>(row[u"id"]); }};
}

class DatabaseTest : public ::testing::Test {
protected:
    QString file() const { return home.file(QStringLiteral("database.sqlite")); }
    // Gives a new Database on each call, so a test can close one and open the same file again. The
    // lambda keeps a copy of the path for as long as the Database may ask for it.
    std::unique_ptr<Database> open(const QString& path) {
        return std::make_unique<Database>([path] { return readyDatabasePath(path); });
    }
    std::unique_ptr<Database> open() { return open(file()); }

    // Makes a database file directly, bypassing the program.
    void makeFile(const QString& sql) {
        // SQLite creates a missing file but not a missing folder.
        QDir().mkpath(home.home());
        // The connection is a temporary that ends with this statement, so it is gone before a test
        // opens the file as a Database.
        SqliteConnection(file()).exec(sql);
    }

    // Waits until every job sent so far, and every re-run that it caused, has been handed over: each round
    // waits for the jobs sent so far and then hands over everything that they posted to this thread.
    static void settle(Database& db) {
        for (int i = 0; i < 3; ++i) {
            // Statements run in the order sent, so when this one is answered the earlier ones are
            // done. A re-run may be sent only while events are handed over, hence the repeated
            // rounds.
            await(db.connection().select({QStringLiteral("SELECT 1"), {}}));
            QCoreApplication::sendPostedEvents();
        }
    }

    test::TempHome home;
};

TEST_F(DatabaseTest, AFreshFileGetsExactlyTheSchemaAndVersionOne) {
    const QString nested = home.file(QStringLiteral("not/yet/there/database.sqlite"));
    auto db = open(nested);
    const auto rows = await(db->connection().select(
        {QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid"),
         {}}));
    const QStringList expected = {
        QStringLiteral(
            R"(CREATE TABLE "profiles" ("id" INTEGER NOT NULL, "label" TEXT NOT NULL, )"
            R"("current_group_name" TEXT NULL, "url" TEXT NOT NULL, "last_update_date" INTEGER NULL, )"
            R"("overwrite_type" TEXT NOT NULL, "script_id" INTEGER NULL, )"
            R"("auto_update_duration_millis" INTEGER NOT NULL, "subscription_info" TEXT NULL, )"
            R"("auto_update" INTEGER NOT NULL CHECK ("auto_update" IN (0, 1)), )"
            R"("selected_map" TEXT NOT NULL, "unfold_set" TEXT NOT NULL, "order" INTEGER NULL, )"
            R"(PRIMARY KEY ("id")))"),
        QStringLiteral(R"(CREATE TABLE "scripts" ("id" INTEGER NOT NULL, "label" TEXT NOT NULL, )"
                       R"("last_update_time" INTEGER NOT NULL, PRIMARY KEY ("id")))"),
        QStringLiteral(
            R"(CREATE TABLE "rules" ("id" INTEGER NOT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("id")))"),
        QStringLiteral(R"(CREATE TABLE "profile_rule_mapping" ("id" TEXT NOT NULL, )"
                       R"("profile_id" INTEGER NULL REFERENCES profiles (id) ON DELETE CASCADE, )"
                       R"("rule_id" INTEGER NOT NULL REFERENCES rules (id) ON DELETE CASCADE, )"
                       R"("scene" TEXT NULL, "order" TEXT NULL, PRIMARY KEY ("id")))"),
        QStringLiteral(
            R"(CREATE INDEX idx_profile_scene_order ON profile_rule_mapping (profile_id, scene, "order"))"),
    };
    QStringList actual;
    for (const SqlRow& row : rows)
        actual << std::get<QString>(row[u"sql"]);
    EXPECT_EQ(actual, expected);

    const auto version = await(db->connection().select({QStringLiteral("PRAGMA user_version;"), {}}));
    EXPECT_EQ(std::get<qint64>(version.first().values.first()), 1);
    EXPECT_EQ(test::permissionsOf(nested), test::ownerOnlyFile());
    // SQLite keeps the statement without IF NOT EXISTS and the final semicolon. "CREATE TABLE "
    // has 13 characters, so mid(13) starts at the quoted table name.
    EXPECT_EQ(Schema::profiles().createStatement(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS ") + expected.first().mid(13) + QLatin1Char(';'));
}

TEST_F(DatabaseTest, AnExistingFileAtVersionOneIsUsedAsItIs) {
    {
        auto db = open();
        await(db->put(Schema::rules(), ruleRow(1, QStringLiteral("DOMAIN,a.com,DIRECT"))));
    }
    auto db = open();
    EXPECT_EQ(await(db->get(idsOf(Schema::rules()))), QList<qint64>{1});
}

TEST_F(DatabaseTest, AFileThatCannotBeUsedIsRefusedAndLeftUntouched) {
    struct Case {
        const char* name;
        std::function<void()> make;
        QString message;
    };
    const Case cases[] = {
        {"newer schema", [this] { makeFile(QStringLiteral("CREATE TABLE x (a); PRAGMA user_version = 2;")); },
         QStringLiteral("schema version 2")},
        {"not a database",
         [this] {
             QDir().mkpath(home.home());
             QFile raw(file());
             ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
             // Forty copies make the file longer than the 100-byte header of an SQLite database,
             // so it is judged by its content and not by being short. The file is closed when the
             // lambda returns.
             raw.write(QByteArray("profiles:\n  - this is a text file, not a database\n").repeated(40));
         },
         QStringLiteral("not a database")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so the file of the previous case has to go first.
        QFile::remove(file());
        c.make();
        const QByteArray before = readAll(file());
        auto db = open();
        // The second attempt shows that the refusal lasts: a first failure must not leave a
        // connection that later statements could use.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                await(db->get(idsOf(Schema::profiles())));
                ADD_FAILURE() << "the file was used";
            } catch (const SqliteError& error) {
                EXPECT_TRUE(QString::fromUtf8(error.what()).contains(c.message)) << error.what();
            }
        }
        EXPECT_THROW(await(db->put(Schema::rules(), ruleRow(1, QStringLiteral("x")))), SqliteError);
        // Closed before the comparison, so that anything written on closing would show up as well.
        db.reset();
        EXPECT_EQ(readAll(file()), before);
        EXPECT_FALSE(QFileInfo::exists(file() + QStringLiteral("-journal")));
    }
}

TEST_F(DatabaseTest, AFolderThatCannotBeMadeFailsEveryStatement) {
    QDir().mkpath(home.home());
    // An ordinary file stands where the folder would have to be, so the folder cannot be made
    // whatever permissions the user has.
    QFile blocker(home.file(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    auto db = open(home.file(QStringLiteral("blocked/database.sqlite")));
    EXPECT_THROW(await(db->get(idsOf(Schema::profiles()))), std::exception);
    EXPECT_THROW(await(db->put(Schema::rules(), ruleRow(1, QStringLiteral("x")))), std::exception);
}

TEST_F(DatabaseTest, AnUpsertInsertsOrUpdatesTheSameRow) {
    auto db = open();
    await(db->put(Schema::rules(), ruleRow(7, QStringLiteral("a"))));
    await(db->put(Schema::rules(), ruleRow(7, QStringLiteral("b"))));
    const auto rows = await(db->connection().select({QStringLiteral("SELECT * FROM rules"), {}}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(std::get<QString>(rows.first()[u"value"]), QStringLiteral("b"));
}

TEST_F(DatabaseTest, ValuesAreBoundAndNeverChangeTheStatement) {
    auto db = open();
    // Pasted into the statement, the quote would end the literal and the DROP TABLE would become
    // SQL of its own. Bound, it is plain text, and the remove below finds exactly the one row with
    // that value.
    const QString hostile = QStringLiteral("x'); DROP TABLE rules; --");
    await(db->put(Schema::rules(), ruleRow(1, hostile)));
    EXPECT_EQ(await(db->remove(Schema::rules(), Condition::equals(QStringLiteral("value"), hostile))), 1);
    EXPECT_EQ(await(db->get(idsOf(Schema::rules()))), QList<qint64>{});
}

TEST_F(DatabaseTest, RefusedWritesStoreNothing) {
    auto db = open();
    EXPECT_THROW(await(db->put(Schema::profiles(), profileRow(1, 2))), SqliteError); // CHECK of auto_update
    ColumnValues withoutLabel = profileRow(2);
    // Index 1 is the label, which is NOT NULL and has no default, so leaving it out is refused
    // just like the explicit null url below.
    withoutLabel.removeAt(1);
    EXPECT_THROW(await(db->put(Schema::profiles(), withoutLabel)), SqliteError);
    ColumnValues nullUrl = profileRow(3);
    nullUrl[2].second = nullptr;
    EXPECT_THROW(await(db->put(Schema::profiles(), nullUrl)), SqliteError);
    EXPECT_EQ(await(db->get(idsOf(Schema::profiles()))), QList<qint64>{});
}

TEST_F(DatabaseTest, ABatchIsOneTransaction) {
    auto db = open();
    await(db->put(Schema::rules(), ruleRow(1, QStringLiteral("kept"))));

    Batch failing;
    // Adds the given rows and a delete of the rows that match the condition, here those with an id
    // other than 2 and 3.
    Database::setAll(failing, Schema::rules(),
                     {ruleRow(2, QStringLiteral("b")), ruleRow(3, QStringLiteral("c"))},
                     Condition::notIn(QStringLiteral("id"), {qint64(2), qint64(3)}));
    // An autoUpdate of 5 breaks the CHECK, and the rules queued before it must be rolled back with
    // it. Rule 1 is therefore still there, and 2 and 3 are not.
    failing.upsert(Schema::profiles(), profileRow(4, 5));
    EXPECT_THROW(await(db->runBatch(failing)), SqliteError);
    EXPECT_EQ(await(db->get(idsOf(Schema::rules()))), QList<qint64>{1});

    Batch replacing;
    Database::setAll(replacing, Schema::rules(),
                     {ruleRow(2, QStringLiteral("b")), ruleRow(3, QStringLiteral("c"))},
                     Condition::notIn(QStringLiteral("id"), {qint64(2), qint64(3)}));
    await(db->runBatch(replacing));
    EXPECT_EQ(await(db->get(idsOf(Schema::rules()))), (QList<qint64>{2, 3}));

    Batch clearing;
    // A notIn with an empty list matches each row, so setting a table to nothing empties it.
    Database::setAll(clearing, Schema::rules(), {}, Condition::notIn(QStringLiteral("id"), {}));
    await(db->runBatch(clearing));
    EXPECT_EQ(await(db->get(idsOf(Schema::rules()))), QList<qint64>{});
}

TEST_F(DatabaseTest, StatementsRunInTheOrderInWhichTheyWereSent) {
    auto db = open();
    // These three are sent without waiting for their results. The remove can return 1 only if the
    // first put ran before it, and the query sees row 2 because it was sent last.
    auto first = db->put(Schema::rules(), ruleRow(1, QStringLiteral("a")));
    auto second = db->remove(Schema::rules(), Condition::equals(QStringLiteral("id"), qint64(1)));
    auto third = db->put(Schema::rules(), ruleRow(2, QStringLiteral("b")));
    EXPECT_EQ(await(db->get(idsOf(Schema::rules()))), QList<qint64>{2});
    EXPECT_EQ(await(std::move(second)), 1);
}

// Counts the results that a watched query hands over.
template <typename T> struct Watched {
    Watched(Database& db, Query<T> query)
        : stream(db.connection(), std::move(query),
                 [this](const QueryResult<T>& result) { results.append(result); }) {}
    // Declared before stream, so the list exists before the first result can arrive and outlives
    // the stream that appends to it.
    QList<QueryResult<T>> results;
    QueryStream<T> stream;
    // Needs at least one result, and the last one must hold values and not an error.
    QList<T> last() const { return *results.last().values; }
};

TEST_F(DatabaseTest, AWatchedQueryYieldsAtOnceAndOncePerCommittedWriteOfItsTables) {
    auto db = open();
    Watched<qint64> profiles(*db, idsOf(Schema::profiles()));
    EXPECT_EQ(await(profiles.stream.first()), QList<qint64>{});
    settle(*db);
    ASSERT_EQ(profiles.results.size(), 1);

    await(db->put(Schema::profiles(), profileRow(1)));
    settle(*db);
    EXPECT_EQ(profiles.results.size(), 2);
    EXPECT_EQ(profiles.last(), QList<qint64>{1});

    await(db->put(Schema::rules(), ruleRow(1, QStringLiteral("x")))); // another table
    // A remove that matches no row changes nothing, and the put after it is rolled back by the
    // CHECK. Neither may cause a re-run, so the count stays at 2.
    EXPECT_EQ(await(db->remove(Schema::profiles(), Condition::equals(QStringLiteral("id"), qint64(9)))), 0);
    EXPECT_THROW(await(db->put(Schema::profiles(), profileRow(2, 3))), SqliteError);
    settle(*db);
    EXPECT_EQ(profiles.results.size(), 2);

    // Three statements in one transaction give one more result, 2 to 3, with the final state 2, 3
    // and none of the steps between.
    Batch batch;
    batch.upsert(Schema::profiles(), profileRow(2));
    batch.upsert(Schema::profiles(), profileRow(3));
    batch.remove(Schema::profiles(), Condition::equals(QStringLiteral("id"), qint64(1)));
    await(db->runBatch(batch));
    settle(*db);
    EXPECT_EQ(profiles.results.size(), 3);
    EXPECT_EQ(profiles.last(), (QList<qint64>{2, 3}));
}

TEST_F(DatabaseTest, DeletingAProfileOrARuleRefreshesTheLinks) {
    auto db = open();
    await(db->put(Schema::profiles(), profileRow(1)));
    await(db->put(Schema::rules(), ruleRow(5, QStringLiteral("x"))));
    await(db->put(Schema::profileRuleLinks(), linkRow(QStringLiteral("k"), 1, 5)));
    // Lets the notices of the three writes above pass first, so that they cannot add results to
    // the watch started next.
    settle(*db);
    Watched<QString> links(*db, linkKeys());
    settle(*db);
    ASSERT_EQ(links.results.size(), 1);

    await(db->put(Schema::profiles(), profileRow(1))); // an update of a profile does not touch the links
    settle(*db);
    EXPECT_EQ(links.results.size(), 1);

    // Deleting from a table that the links refer to counts as a change of the links as well, so
    // the watch runs again although the link row itself is untouched.
    await(db->remove(Schema::profiles(), Condition::equals(QStringLiteral("id"), qint64(1))));
    settle(*db);
    EXPECT_EQ(links.results.size(), 2);
    await(db->remove(Schema::rules(), Condition::equals(QStringLiteral("id"), qint64(5))));
    settle(*db);
    EXPECT_EQ(links.results.size(), 3);
    // Foreign keys are not enforced: the link rows stay, and no query that joins them returns them.
    EXPECT_EQ(links.last(), QList<QString>{QStringLiteral("k")});

    // In a batch, a remove refreshes the watchers of its table even if it matched no row, so the
    // count goes from 3 to 4. A single remove that returns 0 does not.
    Batch nothingChanged;
    nothingChanged.remove(Schema::profileRuleLinks(),
                          Condition::equals(QStringLiteral("id"), QStringLiteral("none")));
    await(db->runBatch(nothingChanged));
    settle(*db);
    EXPECT_EQ(links.results.size(), 4);
}

TEST_F(DatabaseTest, AFailingWatchedQueryReportsTheErrorAndRecovers) {
    auto db = open();
    // The reader throws for id 13, so a row that is stored correctly still makes the query fail.
    Watched<qint64> odd(
        *db,
        {{QStringLiteral("SELECT \"id\" FROM \"rules\""), {}}, {Schema::rules().name}, [](const SqlRow& row) {
             const qint64 id = std::get<qint64>(row[u"id"]);
             if (id == 13)
                 throw std::runtime_error("unreadable row");
             return id;
         }});
    await(db->put(Schema::rules(), ruleRow(13, QStringLiteral("x"))));
    settle(*db);
    // The first result is the empty table, the second the failure. An error is delivered like any
    // other result and does not end the watch.
    ASSERT_EQ(odd.results.size(), 2);
    EXPECT_TRUE(odd.results.last().hasError());
    await(db->remove(Schema::rules(), Condition::equals(QStringLiteral("id"), qint64(13))));
    settle(*db);
    // Deleting the row triggers a third run, and last() can be read again because that run
    // succeeded.
    EXPECT_EQ(odd.last(), QList<qint64>{});
}

TEST_F(DatabaseTest, AReleasedWatchHearsNothingMore) {
    auto db = open();
    int delivered = 0;
    auto stream = std::make_unique<QueryStream<qint64>>(db->connection(), idsOf(Schema::rules()),
                                                        [&](const QueryResult<qint64>&) { ++delivered; });
    settle(*db);
    ASSERT_EQ(delivered, 1);
    // Released before the re-run after this write has been handed over: nothing more reaches the listener.
    await(db->put(Schema::rules(), ruleRow(1, QStringLiteral("x"))));
    stream.reset();
    settle(*db);
    await(db->put(Schema::rules(), ruleRow(2, QStringLiteral("x"))));
    settle(*db);
    EXPECT_EQ(delivered, 1);
}

TEST_F(DatabaseTest, TheProcessWideDatabaseUsesTheHomeFolder) {
    Database db([] { return appPath().databasePath(); });
    // Makes db the one that database() returns. Declared after db, it is released first, so
    // database() does not refer to a destroyed object.
    ScopedDatabase scoped(db);
    await(database().put(Schema::rules(), ruleRow(1, QStringLiteral("x"))));
    EXPECT_TRUE(QFileInfo::exists(file()));
}

} // namespace
} // namespace velyn
