#pragma once

#include "storage/database_connection.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velyn {

// A statement that reads rows, the tables that it reads, and how one row becomes a value. The rows are read
// on the database's thread; a row that cannot be read fails the whole query.
template <typename T> struct Query {
    SqlStatement statement;
    QSet<QString> tables;
    std::function<T(const SqlRow&)> readRow;

    std::function<QList<T>(SqlSession&)> job() const {
        return [statement = statement, readRow = readRow](SqlSession& session) {
            const QList<SqlRow> rows = session.connection().select(statement.sql, statement.parameters);
            QList<T> values;
            values.reserve(rows.size());
            for (const SqlRow& row : rows)
                values.append(readRow(row));
            return values;
        };
    }
};

// Runs a query once.
template <typename T> QCoro::Task<QList<T>> get(DatabaseConnection& connection, const Query<T>& query) {
    return connection.run<QList<T>>(query.job());
}

// The latest result of a watched query: its rows, or the failure of its last run.
template <typename T> struct QueryResult {
    std::optional<QList<T>> values;
    std::exception_ptr error;
    bool hasError() const { return error != nullptr; }
};

// A watched query: it runs at once and again after each committed write of a table that it reads, and hands
// every result to its listener on the main thread, in order. Watching ends when this object goes.
template <typename T> class QueryStream {
public:
    using Listener = std::function<void(const QueryResult<T>&)>;

    QueryStream(DatabaseConnection& connection, Query<T> query, Listener listener)
        : m_connection(connection)
        , m_query(std::move(query))
        , m_listener(std::move(listener))
        , m_context(std::make_unique<QObject>()) {
        m_first.start();
        QObject::connect(&m_connection, &DatabaseConnection::tablesChanged, m_context.get(),
                         [this](const QSet<QString>& tables) {
                             if (tables.intersects(m_query.tables))
                                 refresh();
                         });
        refresh();
    }

    ~QueryStream() {
        m_context.reset(); // no result is handed over from here on
        if (!m_first.future().isFinished()) {
            m_first.setException(
                std::make_exception_ptr(std::runtime_error("The watched query was released")));
            m_first.finish();
        }
    }

    QueryStream(const QueryStream&) = delete;
    QueryStream& operator=(const QueryStream&) = delete;

    // The last result delivered, if any.
    const std::optional<QueryResult<T>>& latest() const { return m_latest; }

    // The first result's rows, waiting for them when none has come yet; a first run that failed fails.
    QCoro::Task<QList<T>> first() const { return awaitFuture(m_first.future()); }

private:
    void refresh() {
        m_connection.post<QList<T>>(m_context.get(), m_query.job(), [this](Outcome<QList<T>> outcome) {
            deliver(QueryResult<T>{std::move(outcome.value), outcome.error});
        });
    }

    void deliver(QueryResult<T> result) {
        if (!m_first.future().isFinished()) {
            if (result.error) {
                m_first.setException(result.error);
            } else {
                m_first.addResult(*result.values);
            }
            m_first.finish();
        }
        m_latest = result;
        if (m_listener)
            m_listener(result);
    }

    DatabaseConnection& m_connection;
    Query<T> m_query;
    Listener m_listener;
    std::unique_ptr<QObject> m_context;
    std::optional<QueryResult<T>> m_latest;
    mutable QPromise<QList<T>> m_first;
};

} // namespace velyn
