/*
 * Wraps SQLite's C interface in objects that own its handles and turn its error codes into
 * exceptions. A query goes from the connection to a cached statement, which is reset, bound and
 * then stepped to its end, with each row copied out into Qt values. Statements borrow the
 * connection's handle to fetch error messages, so they depend on it while they run. The
 * transaction guard works through the same connection and undoes its work unless the commit
 * succeeded.
 */
#include "storage/sqlite.h"

#include <sqlite3.h>

namespace velyn {

namespace {
constexpr std::size_t maxCachedStatements = 64;
} // namespace

QString sqlValueText(const SqlValue& value) {
    return std::visit(
        [](const auto& v) -> QString {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::nullptr_t>)
                return QStringLiteral("NULL");
            else if constexpr (std::is_same_v<V, QString>)
                return v;
            else if constexpr (std::is_same_v<V, QByteArray>)
                return QStringLiteral("<%1 bytes>").arg(v.size());
            else
                return QString::number(v);
        },
        value);
}

SqliteError::SqliteError(int code, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_code(code) {}

// Names and values run in parallel, so the name's position is the value's index. When a join
// yields the same name twice, the first one is found; a row without a name list fails like an
// unknown column.
const SqlValue& SqlRow::operator[](QStringView column) const {
    const qsizetype index = columns ? columns->indexOf(column) : -1;
    if (index < 0)
        throw SqliteError(SQLITE_ERROR, QStringLiteral("The result has no column \"%1\"").arg(column));
    return values.at(index);
}

// ---- Statement ------------------------------------------------------------------------------------------

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(other.m_db)
    , m_statement(std::exchange(other.m_statement, nullptr)) {}

// Finalising a null pointer does nothing, which is what lets a moved-from statement be destroyed.
SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_statement);
}

// SQLite refuses to bind to a statement that is still in the middle of a run, so the reset comes
// first. A reset keeps the old bindings; without clearing them, a shorter parameter list would
// silently reuse values of the previous run instead of NULL.
void SqliteStatement::bindAll(const QList<SqlValue>& parameters) {
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    // SQLite numbers parameters from 1. One value too many makes the bind call fail with a range
    // error, which is thrown below.
    int index = 1;
    for (const SqlValue& parameter : parameters) {
        const int code = std::visit(
            [&](const auto& v) -> int {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::nullptr_t>) {
                    return sqlite3_bind_null(m_statement, index);
                } else if constexpr (std::is_same_v<V, qint64>) {
                    return sqlite3_bind_int64(m_statement, index, v);
                } else if constexpr (std::is_same_v<V, double>) {
                    return sqlite3_bind_double(m_statement, index, v);
                } else if constexpr (std::is_same_v<V, QString>) {
                    const QByteArray utf8 = v.toUtf8();
                    // The UTF-8 buffer dies at the end of this branch, so SQLITE_TRANSIENT is
                    // needed to make SQLite take its own copy. The size is in bytes, not
                    // characters: "é" counts as 2.
                    return sqlite3_bind_text64(m_statement, index, utf8.constData(),
                                               static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                                               SQLITE_UTF8);
                } else {
                    return sqlite3_bind_blob64(m_statement, index, v.constData(),
                                               static_cast<sqlite3_uint64>(v.size()), SQLITE_TRANSIENT);
                }
            },
            parameter);
        if (code != SQLITE_OK)
            throw SqliteError(code, QStringLiteral("Could not bind parameter %1: %2")
                                        .arg(index)
                                        .arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
        ++index;
    }
}

bool SqliteStatement::step() {
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // The message is copied while it still describes this step; the reset then ends the failed
    // run, so that a cached statement does not stay active.
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(m_statement);
    throw SqliteError(code, message);
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(m_statement);
}

QString SqliteStatement::columnName(int index) const {
    return QString::fromUtf8(sqlite3_column_name(m_statement, index));
}

// Asks for each value in the type it is stored in, so SQLite converts nothing. The pointers it
// returns hold only until the next step or reset, which is why text and blobs are copied.
SqlValue SqliteStatement::column(int index) const {
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_INTEGER:
        return static_cast<qint64>(sqlite3_column_int64(m_statement, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, index);
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, index));
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, index));
        return QByteArray(bytes, sqlite3_column_bytes(m_statement, index));
    }
    default:
        return nullptr;
    }
}

QList<SqlRow> SqliteStatement::all() {
    QList<SqlRow> rows;
    std::shared_ptr<QStringList> columns;
    while (step()) {
        // Names are read after the first step because SQLite may recompile the statement there if
        // the schema has changed. A result without rows therefore carries no names at all.
        if (!columns) {
            columns = std::make_shared<QStringList>();
            for (int i = 0; i < columnCount(); ++i)
                columns->append(columnName(i));
        }
        SqlRow row{columns, {}};
        row.values.reserve(columns->size());
        for (int i = 0; i < columns->size(); ++i)
            row.values.append(column(i));
        rows.append(std::move(row));
    }
    return rows;
}

// ---- Connection -----------------------------------------------------------------------------------------

SqliteConnection::SqliteConnection(const QString& path) {
    // NOMUTEX turns off SQLite's own locking of the connection, so callers must keep two threads
    // from using it at once.
    const int code =
        sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open usually still leaves a handle that must be closed, and the destructor does not
    // run when a constructor throws. The reason is copied first because it belongs to that handle.
    if (code != SQLITE_OK) {
        const QString reason =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError(code, QStringLiteral("Could not open the database %1: %2").arg(path, reason));
    }
    // Later errors carry the detailed code: a foreign key violation is 787 (19 + 3 * 256) instead
    // of plain SQLITE_CONSTRAINT, 19. Compare the low byte to test for the general kind.
    sqlite3_extended_result_codes(m_db, 1);
}

SqliteConnection::~SqliteConnection() {
    // Members are destroyed only after this body, so the cached statements must be finalised here
    // to go before the connection.
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

// Reads the connection's latest error, so it must be called before any other SQLite call on it.
void SqliteConnection::fail(int code) const {
    throw SqliteError(code, QString::fromUtf8(sqlite3_errmsg(m_db)));
}

void SqliteConnection::exec(const QString& sql) {
    char* error = nullptr;
    const int code = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (code != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(code));
        // SQLite allocated this text, so its own function must free it, after the copy above.
        sqlite3_free(error);
        throw SqliteError(code, message);
    }
}

// With no tail pointer passed, only the first statement in the text is compiled; pass one at a
// time.
SqliteStatement SqliteConnection::prepare(const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const int code =
        sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &statement, nullptr);
    if (code != SQLITE_OK)
        fail(code);
    return SqliteStatement(m_db, statement);
}

// The returned reference holds until a later call with a new text finds 64 entries and empties the
// whole cache. Use it at once, as select and execute do, and do not keep it across other queries.
SqliteStatement& SqliteConnection::cached(const QString& sql) {
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        // Statements with a variable number of parameters give ever new texts; keep the cache small.
        if (m_cache.size() >= maxCachedStatements)
            m_cache.clear();
        it = m_cache.emplace(sql, std::make_unique<SqliteStatement>(prepare(sql))).first;
    }
    return *it->second;
}

QList<SqlRow> SqliteConnection::select(const QString& sql, const QList<SqlValue>& parameters) {
    SqliteStatement& statement = cached(sql);
    statement.bindAll(parameters);
    return statement.all();
}

// Rows, if the statement gives any, are stepped over and dropped. The count covers the rows
// changed directly, not those removed by a cascade, and a statement that writes nothing leaves the
// previous count standing.
qint64 SqliteConnection::execute(const QString& sql, const QList<SqlValue>& parameters) {
    SqliteStatement& statement = cached(sql);
    statement.bindAll(parameters);
    while (statement.step()) {
    }
    return sqlite3_changes64(m_db);
}

// An upsert that updates a stored row inserts none, so this still gives the id of an earlier
// insert.
qint64 SqliteConnection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(m_db);
}

bool SqliteConnection::inTransaction() const {
    return sqlite3_get_autocommit(m_db) == 0;
}

// ---- Transaction ----------------------------------------------------------------------------------------

SqliteTransaction::SqliteTransaction(SqliteConnection& connection)
    : m_connection(connection) {
    // SQLite does not nest transactions: with one already open this throws, the destructor does
    // not run, and the outer transaction is left alone.
    m_connection.exec(QStringLiteral("BEGIN TRANSACTION"));
}

SqliteTransaction::~SqliteTransaction() {
    // SQLite ends the transaction by itself after some errors, such as a full disk; a ROLLBACK
    // would then fail.
    if (m_done || !m_connection.inTransaction())
        return;
    try {
        m_connection.exec(QStringLiteral("ROLLBACK"));
    } catch (const SqliteError&) {
        // A failed statement may have ended the transaction already; nothing is left to undo.
    }
}

void SqliteTransaction::commit() {
    m_connection.exec(QStringLiteral("COMMIT"));
    // Set only after COMMIT has succeeded. If it throws, for example because the database is busy,
    // the destructor still rolls back.
    m_done = true;
}

} // namespace velyn
