#pragma once

#include "storage/table.h"

namespace velyn {

class SqliteConnection;

// The database's tables, in the order in which they are created, and the rules of its schema version.
namespace Schema {

inline constexpr int version = 1;

const TableInfo& profiles();
const TableInfo& scripts();
const TableInfo& rules();
const TableInfo& profileRuleLinks();

// The tables in creation order.
const QList<const TableInfo*>& tables();

inline constexpr const char* indexName = "idx_profile_scene_order";
QString indexStatement();

// Brings a freshly opened connection to the current schema: a new database gets every table and the index
// and the current version, in one transaction; a database at the current version is left as it is; any
// other version is refused, and nothing of the file is changed.
void prepare(SqliteConnection& connection);

// The tables whose watched queries run again after a write: a delete of profiles or rules also counts as
// a change of the links, whose rows then no longer apply.
QSet<QString> affectedTables(const TableWrite& write);

} // namespace Schema

// The file holds a schema that this program cannot use.
class SchemaVersionError : public SqliteError {
public:
    explicit SchemaVersionError(qint64 storedVersion);
};

} // namespace velyn
