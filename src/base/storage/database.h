#pragma once

#include "storage/daos.h"
#include "storage/database_connection.h"
#include "storage/query.h"
#include "storage/schema.h"

#include <QCoroTask>

#include <memory>

namespace velyn {

// The one database of the program: profiles, scripts, rules and their links in "database.sqlite" of the
// home folder. Nothing is opened until the first statement; the connection then lives to the end.
class Database {
public:
    // Over the file that `path` names when first needed.
    explicit Database(DatabaseConnection::PathSource path);
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    static constexpr int schemaVersion = Schema::version;

    DatabaseConnection& connection() { return *m_connection; }

    // One upsert of the present columns, run as its own statement; gives the row number.
    QCoro::Task<qint64> put(const TableInfo& table, ColumnValues values);
    // Deletes every row that meets the condition; gives how many went.
    QCoro::Task<qint64> remove(const TableInfo& table, Condition condition);
    // Adds one upsert per row, in order, and then one delete of every row that meets `deleteWhere`.
    static void setAll(Batch& batch, const TableInfo& table, const QList<ColumnValues>& rows,
                       const Condition& deleteWhere);

    template <typename T> QCoro::Task<QList<T>> get(const Query<T>& query) {
        return velyn::get(*m_connection, query);
    }
    QCoro::Task<void> runBatch(Batch batch) { return m_connection->runBatch(std::move(batch)); }

    ProfilesDao& profilesDao() { return m_profilesDao; }
    ScriptsDao& scriptsDao() { return m_scriptsDao; }
    RulesDao& rulesDao() { return m_rulesDao; }

    // Writes migrated data in one batch: the profiles are added or updated (each keeps its own order, the
    // others stay), and the scripts, rules and links become exactly the given lists. Nothing at all is
    // written when every list is empty.
    QCoro::Task<void> restore(const QList<Profile>& profiles, const QList<Script>& scripts,
                              const QList<Rule>& rules, const QList<ProfileRuleLink>& links);

private:
    std::unique_ptr<DatabaseConnection> m_connection;
    ProfilesDao m_profilesDao{*this};
    ScriptsDao m_scriptsDao;
    RulesDao m_rulesDao;
};

// The process-wide database over the home folder's file, unless a test installed another one.
Database& database();

// Installs a database as the process-wide one for the lifetime of this object.
class ScopedDatabase {
public:
    explicit ScopedDatabase(Database& database);
    ~ScopedDatabase();
    ScopedDatabase(const ScopedDatabase&) = delete;
    ScopedDatabase& operator=(const ScopedDatabase&) = delete;

private:
    Database* m_previous;
};

} // namespace velyn
