#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace velyn {

// One value of a statement parameter or a result column, in SQLite's storage classes.
using SqlValue = std::variant<std::nullptr_t, qint64, double, QString, QByteArray>;

QString sqlValueText(const SqlValue& value);

// A failure reported by SQLite, with its result code and its own message.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const QString& message);
    int code() const { return m_code; }

private:
    int m_code;
};

// One result row: the columns' names (shared by every row of a result) and their values.
struct SqlRow {
    std::shared_ptr<const QStringList> columns;
    QList<SqlValue> values;

    // The value of the named column; fails when the result has no such column.
    const SqlValue& operator[](QStringView column) const;
};

// A prepared statement, finalised when this object goes.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement)
        : m_db(db)
        , m_statement(statement) {}
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // Clears the earlier run and binds the parameters in order, starting at the first.
    void bindAll(const QList<SqlValue>& parameters);
    // Runs to the next row; false when the statement is done.
    bool step();
    int columnCount() const;
    QString columnName(int index) const;
    SqlValue column(int index) const;

    // Runs the statement to its end and gives every row.
    QList<SqlRow> all();

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement;
};

// An open SQLite connection, closed when this object goes. Used by one thread at a time.
class SqliteConnection {
public:
    // Opens (and creates when missing) the database file. Reads nothing yet.
    explicit SqliteConnection(const QString& path);
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection();

    // Runs one or more statements without parameters.
    void exec(const QString& sql);
    SqliteStatement prepare(const QString& sql);
    // A statement prepared once per connection and kept; the same text is not compiled again.
    SqliteStatement& cached(const QString& sql);

    // Runs one statement with bound parameters and gives its rows.
    QList<SqlRow> select(const QString& sql, const QList<SqlValue>& parameters = {});
    // Runs one statement with bound parameters; gives the number of rows that it changed.
    qint64 execute(const QString& sql, const QList<SqlValue>& parameters = {});

    qint64 lastInsertRowId() const;
    bool inTransaction() const;
    sqlite3* handle() const { return m_db; }

    [[noreturn]] void fail(int code) const;

private:
    sqlite3* m_db = nullptr;
    std::unordered_map<QString, std::unique_ptr<SqliteStatement>> m_cache;
};

// Runs a group of statements as one transaction: committed by `commit`, rolled back when it goes
// without.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& connection);
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    ~SqliteTransaction();
    void commit();

private:
    SqliteConnection& m_connection;
    bool m_done = false;
};

} // namespace velyn
