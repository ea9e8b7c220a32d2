/*
 * Passes single statements and batches to one SQLite connection, and combines the writers of the
 * data access classes into one restore. The connection receives its path source and the schema's
 * functions when it is built. The process-wide instance is created on first use unless another one
 * is installed.
 */
#include "storage/database.h"

#include "storage/app_path.h"

namespace velyn {

Database::Database(DatabaseConnection::PathSource path)
    : m_connection(
          std::make_unique<DatabaseConnection>(std::move(path), Schema::prepare, Schema::affectedTables)) {}

Database::~Database() = default;

QCoro::Task<qint64> Database::put(const TableInfo& table, ColumnValues values) {
    // The statement is built now and moved into the callback, which therefore needs neither
    // `table` nor `values` later. The row number is read in the same callback, before another
    // statement can change it.
    return m_connection->run<qint64>([statement = table.upsert(values)](SqlSession& session) {
        SqliteConnection& connection = session.connection();
        connection.execute(statement.sql, statement.parameters);
        return connection.lastInsertRowId();
    });
}

QCoro::Task<qint64> Database::remove(const TableInfo& table, Condition condition) {
    return m_connection->execute(table.remove(condition));
}

void Database::setAll(Batch& batch, const TableInfo& table, const QList<ColumnValues>& rows,
                      const Condition& deleteWhere) {
    for (const ColumnValues& row : rows)
        batch.upsert(table, row);
    batch.remove(table, deleteWhere);
}

QCoro::Task<void> Database::restore(const QList<Profile>& profiles, const QList<Script>& scripts,
                                    const QList<Rule>& rules, const QList<ProfileRuleLink>& links) {
    // Without this check, empty lists would still add the deletes that clear scripts, rules and
    // links.
    if (profiles.isEmpty() && scripts.isEmpty() && rules.isEmpty() && links.isEmpty())
        return runBatch(Batch());
    Batch batch;
    QList<ProfilesCompanion> companions;
    companions.reserve(profiles.size());
    for (const Profile& profile : profiles)
        companions.append(Conversions::toCompanion(profile));
    ProfilesDao::putAllWithBatch(batch, companions);
    ScriptsDao::setAllWithBatch(batch, scripts);
    RulesDao::restoreWithBatch(batch, rules, links);
    return runBatch(std::move(batch));
}

namespace {
Database* installedDatabase = nullptr;
} // namespace

Database& database() {
    if (installedDatabase)
        return *installedDatabase;
    // The path is asked for through the callback, so appPath() is looked up only when the
    // connection needs it.
    static Database instance([] { return appPath().databasePath(); });
    return instance;
}

ScopedDatabase::ScopedDatabase(Database& database)
    : m_previous(installedDatabase) {
    installedDatabase = &database;
}

ScopedDatabase::~ScopedDatabase() {
    installedDatabase = m_previous;
}

} // namespace velyn
