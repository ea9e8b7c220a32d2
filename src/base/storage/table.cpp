/*
 * Generates SQL text from table descriptions and conditions without running any of it. Names are
 * written into the text as quoted identifiers, while values travel beside it as parameters. Each
 * builder must therefore emit its question marks in the same order as its parameter list, because
 * binding goes by position alone.
 */
#include "storage/table.h"

#include <QStringList>

#include <sqlite3.h>

#include <algorithm>

namespace velyn {

// Doubling an inner quote keeps it part of the name: a"b becomes "a""b".
QString quoted(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// A NULL value matches no row, since in SQL nothing equals NULL.
Condition Condition::equals(const QString& column, const SqlValue& value) {
    return {quoted(column) + QStringLiteral(" = ?"), {value}};
}

// Two values for id give "id" NOT IN (?, ?). A NULL among the values makes the condition hold for
// no row.
Condition Condition::notIn(const QString& column, const QList<SqlValue>& values) {
    // SQLite takes an empty list: "x NOT IN ()" holds for every row.
    QStringList marks;
    marks.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    return {quoted(column) + QStringLiteral(" NOT IN (") + marks.join(QStringLiteral(", ")) +
                QLatin1Char(')'),
            values};
}

QString TableInfo::createStatement() const {
    QStringList definitions;
    for (const ColumnInfo& column : columns) {
        // Type and constraint go into the text as they are, so they must be valid SQL:
        // "auto_update" INTEGER NOT NULL CHECK ("auto_update" IN (0, 1)).
        QString definition = quoted(column.name) + QLatin1Char(' ') + column.sqlType +
                             (column.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
        if (!column.constraint.isEmpty())
            definition += QLatin1Char(' ') + column.constraint;
        definitions << definition;
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(name) + QStringLiteral(" (") +
           definitions.join(QStringLiteral(", ")) + QStringLiteral(", PRIMARY KEY (") + quoted(primaryKey) +
           QStringLiteral("));");
}

SqlStatement TableInfo::upsert(const ColumnValues& values) const {
    // This check also applies when the row already exists, so an upsert cannot be used to change a
    // single column while leaving out the required ones.
    for (const ColumnInfo& column : columns) {
        if (!column.requiredOnInsert)
            continue;
        const bool present = std::any_of(values.cbegin(), values.cend(),
                                         [&](const auto& value) { return value.first == column.name; });
        if (!present)
            throw SqliteError(
                SQLITE_CONSTRAINT,
                QStringLiteral("The column \"%1\" of \"%2\" is required on insert").arg(column.name, name));
    }
    QStringList names;
    QStringList marks;
    QStringList updates;
    SqlStatement statement;
    for (const auto& [column, value] : values) {
        const bool known = std::any_of(columns.cbegin(), columns.cend(),
                                       [&](const ColumnInfo& info) { return info.name == column; });
        if (!known)
            throw SqliteError(SQLITE_ERROR, QStringLiteral("\"%1\" has no column \"%2\"").arg(name, column));
        // The lists grow together, which keeps the nth mark, name and parameter about the same
        // column.
        names << quoted(column);
        marks << QStringLiteral("?");
        // "excluded" is the row that the INSERT tried to add. Columns left out of the values keep
        // what the stored row has.
        updates << quoted(column) + QStringLiteral(" = excluded.") + quoted(column);
        statement.parameters << value;
    }
    statement.sql = QStringLiteral("INSERT INTO ") + quoted(name) + QStringLiteral(" (") +
                    names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                    marks.join(QStringLiteral(", ")) + QStringLiteral(") ON CONFLICT(") + quoted(primaryKey) +
                    QStringLiteral(") DO UPDATE SET ") + updates.join(QStringLiteral(", "));
    return statement;
}

// The condition alone limits the delete: notIn with no values empties the table.
SqlStatement TableInfo::remove(const Condition& condition) const {
    return {QStringLiteral("DELETE FROM ") + quoted(name) + QStringLiteral(" WHERE ") + condition.sql,
            condition.parameters};
}

} // namespace velyn
