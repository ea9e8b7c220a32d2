#pragma once

#include "storage/sqlite.h"

#include <QList>
#include <QSet>
#include <QString>

#include <utility>

namespace velyn {

// One statement and the values of its parameters, bound in order; no value is ever written into the text.
struct SqlStatement {
    QString sql;
    QList<SqlValue> parameters;
};

// A name quoted as an SQL identifier.
QString quoted(const QString& name);

// A condition on a table's columns, with its values as parameters.
struct Condition {
    QString sql;
    QList<SqlValue> parameters;

    static Condition equals(const QString& column, const SqlValue& value);
    // True for every row whose column is none of the values; always true for no values.
    static Condition notIn(const QString& column, const QList<SqlValue>& values);
};

struct ColumnInfo {
    QString name;
    QString sqlType; // "INTEGER", "TEXT"
    bool nullable = false;
    QString constraint; // written after the nullability, or empty
    bool requiredOnInsert = false;
};

// The present columns of a row to write, in the table's column order; absent columns are left out.
using ColumnValues = QList<std::pair<QString, SqlValue>>;

// A table as the database keeps it: name, columns in order, the primary key.
struct TableInfo {
    QString name;
    QList<ColumnInfo> columns;
    QString primaryKey;

    // "CREATE TABLE IF NOT EXISTS ..." with every column and the primary key.
    QString createStatement() const;
    // One INSERT of the present columns that, on a conflict on the primary key, sets the same columns of the
    // stored row to the same values. Fails when a column required on insert is absent or a name is not a
    // column of the table.
    SqlStatement upsert(const ColumnValues& values) const;
    SqlStatement remove(const Condition& condition) const;
};

// What a write does to its table, for the change notification of watched queries.
enum class WriteKind { insert, update, remove };

struct TableWrite {
    QString table;
    WriteKind kind;
    friend bool operator==(const TableWrite&, const TableWrite&) = default;
};

// One write of a batch: the statement and the table that it addresses.
struct BatchStatement {
    SqlStatement statement;
    TableWrite write;
};

// An ordered list of writes that runs as one transaction: all take effect, or none.
class Batch {
public:
    void add(SqlStatement statement, TableWrite write) {
        m_statements.append({std::move(statement), std::move(write)});
    }
    void upsert(const TableInfo& table, const ColumnValues& values) {
        add(table.upsert(values), {table.name, WriteKind::insert});
    }
    void remove(const TableInfo& table, const Condition& condition) {
        add(table.remove(condition), {table.name, WriteKind::remove});
    }

    bool isEmpty() const { return m_statements.isEmpty(); }
    const QList<BatchStatement>& statements() const { return m_statements; }

private:
    QList<BatchStatement> m_statements;
};

} // namespace velyn
