/*
 * Describes the database's tables as data and derives the schema work from those descriptions.
 * Each table function builds its description once, on first use, and returns a reference that
 * stays valid until the program ends, so the table list can hold plain pointers. Preparing a
 * connection compares the stored version first and then, for a new database, runs the SQL
 * generated from the descriptions inside one transaction. The same names decide which tables count
 * as changed after a write.
 */
#include "storage/schema.h"

#include <sqlite3.h>

namespace velyn {

// The mismatch is found here and not reported by SQLite, so the code is the general SQLITE_ERROR;
// callers tell this case apart by its type.
SchemaVersionError::SchemaVersionError(qint64 storedVersion)
    : SqliteError(SQLITE_ERROR,
                  QStringLiteral("The database file has schema version %1, but this version of Velyn only "
                                 "reads version %2; the file was left unchanged")
                      .arg(storedVersion)
                      .arg(Schema::version)) {}

namespace Schema {

namespace {

ColumnInfo column(const char* name, const char* type, bool nullable, const char* constraint = "",
                  bool requiredOnInsert = false) {
    return {QLatin1String(name), QLatin1String(type), nullable, QLatin1String(constraint), requiredOnInsert};
}

// Names for the bare booleans passed to column(), so that a row of a table reads like its SQL.
constexpr bool null = true;
constexpr bool notNull = false;
constexpr bool required = true;

} // namespace

const TableInfo& profiles() {
    static const TableInfo table{
        QStringLiteral("profiles"),
        {
            column("id", "INTEGER", notNull),
            column("label", "TEXT", notNull, "", required),
            column("current_group_name", "TEXT", null),
            column("url", "TEXT", notNull, "", required),
            column("last_update_date", "INTEGER", null),
            column("overwrite_type", "TEXT", notNull),
            column("script_id", "INTEGER", null),
            column("auto_update_duration_millis", "INTEGER", notNull, "", required),
            column("subscription_info", "TEXT", null),
            column("auto_update", "INTEGER", notNull, R"(CHECK ("auto_update" IN (0, 1)))", required),
            column("selected_map", "TEXT", notNull),
            column("unfold_set", "TEXT", notNull),
            column("order", "INTEGER", null),
        },
        QStringLiteral("id"),
    };
    return table;
}

const TableInfo& scripts() {
    static const TableInfo table{
        QStringLiteral("scripts"),
        {
            column("id", "INTEGER", notNull),
            column("label", "TEXT", notNull, "", required),
            column("last_update_time", "INTEGER", notNull, "", required),
        },
        QStringLiteral("id"),
    };
    return table;
}

const TableInfo& rules() {
    static const TableInfo table{
        QStringLiteral("rules"),
        {
            column("id", "INTEGER", notNull),
            column("value", "TEXT", notNull, "", required),
        },
        QStringLiteral("id"),
    };
    return table;
}

// SQLite applies these REFERENCES clauses only on a connection with foreign key enforcement on. A
// NULL profile_id refers to no profile, so deleting profiles leaves such a row in place.
const TableInfo& profileRuleLinks() {
    static const TableInfo table{
        QStringLiteral("profile_rule_mapping"),
        {
            column("id", "TEXT", notNull, "", required),
            column("profile_id", "INTEGER", null, "REFERENCES profiles (id) ON DELETE CASCADE"),
            column("rule_id", "INTEGER", notNull, "REFERENCES rules (id) ON DELETE CASCADE", required),
            column("scene", "TEXT", null),
            column("order", "TEXT", null),
        },
        QStringLiteral("id"),
    };
    return table;
}

const QList<const TableInfo*>& tables() {
    static const QList<const TableInfo*> all{&profiles(), &scripts(), &rules(), &profileRuleLinks()};
    return all;
}

// The column order serves lookups by profile and scene that then want the rows sorted. "order" is
// an SQL keyword and must stay quoted, and the name must match indexName.
QString indexStatement() {
    return QStringLiteral(
        R"(CREATE INDEX idx_profile_scene_order ON profile_rule_mapping (profile_id, scene, "order"))");
}

void prepare(SqliteConnection& connection) {
    // Reading the version is the first access to the file: a file that is not a database fails here,
    // before anything has been written.
    const QList<SqlRow> rows = connection.select(QStringLiteral("PRAGMA user_version;"));
    // SQLite reports 0 for a database whose version was never set, so 0 stands for a new file
    // here.
    const qint64 stored = rows.isEmpty() ? 0 : std::get<qint64>(rows.first().values.first());
    if (stored == version)
        return;
    if (stored != 0)
        throw SchemaVersionError(stored);

    // If any statement below throws, the destructor rolls everything back and the version stays 0,
    // so the next call starts again from the beginning.
    SqliteTransaction transaction(connection);
    for (const TableInfo* table : tables())
        connection.exec(table->createStatement());
    connection.exec(indexStatement());
    connection.exec(QStringLiteral("PRAGMA user_version = %1;").arg(version));
    transaction.commit();
}

// Removing from rules gives {rules, profile_rule_mapping}; removing from scripts, or inserting
// into rules, gives just the written table.
QSet<QString> affectedTables(const TableWrite& write) {
    QSet<QString> affected{write.table};
    if (write.kind == WriteKind::remove && (write.table == profiles().name || write.table == rules().name))
        affected.insert(profileRuleLinks().name);
    return affected;
}

} // namespace Schema

} // namespace velyn
