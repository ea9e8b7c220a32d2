#pragma once

#include "storage/promise_result.h"
#include "storage/sqlite.h"
#include "storage/table.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velyn {

class DatabaseWorker;

// What a job sees of the database on the database's thread.
class SqlSession {
public:
    SqlSession(SqliteConnection& connection, std::function<void(const TableWrite&)> noteWrite)
        : m_connection(connection)
        , m_noteWrite(std::move(noteWrite)) {}

    SqliteConnection& connection() { return m_connection; }
    // Counts a write as a change of its tables once the transaction around it has committed, whatever rows
    // it changed.
    void noteWrite(const TableWrite& write) { m_noteWrite(write); }

private:
    SqliteConnection& m_connection;
    std::function<void(const TableWrite&)> m_noteWrite;
};

// The value of a job, or the failure that it ended with.
template <typename R> struct Outcome {
    std::optional<R> value;
    std::exception_ptr error;
};

// The one connection to a database file, owned by a thread of its own that runs one job (a statement or a
// batch) at a time, in the order in which they were sent. The file is opened at the first job: the path is
// asked for then, the file's folder made, the connection opened and the schema prepared by `setup`; when
// that fails, this job and every later one fail with the same error.
//
// After each job, the tables that it changed in committed transactions (rows that SQLite reports changed,
// and the tables of batch writes) are announced on the main thread by `tablesChanged`, widened by
// `changeRule`, before the job's own result arrives there.
class DatabaseConnection : public QObject {
    Q_OBJECT

public:
    using PathSource = std::function<QCoro::Task<QString>()>;
    using Setup = std::function<void(SqliteConnection&)>;
    using ChangeRule = std::function<QSet<QString>(const TableWrite&)>;

    DatabaseConnection(PathSource path, Setup setup, ChangeRule changeRule);
    // Lets the jobs sent so far finish, then closes the file.
    ~DatabaseConnection() override;

    // Runs `work` on the database's thread and gives its value on the calling (main) thread.
    template <typename R> QCoro::Task<R> run(std::function<R(SqlSession&)> work) {
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        send(
            [promise, work = std::move(work)](SqlSession& session) mutable {
                auto bound = [&] { return work(session); };
                fulfil(*promise, bound);
            },
            [promise](std::exception_ptr error) {
                promise->setException(error);
                promise->finish();
            });
        return awaitFuture(std::move(future));
    }

    // Runs `work` on the database's thread and hands its outcome to `done` on the thread of `context`;
    // nothing is handed over once `context` is gone.
    template <typename R>
    void post(QObject* context, std::function<R(SqlSession&)> work, std::function<void(Outcome<R>)> done) {
        // Handed over through this object, which outlives every job; `context` is checked on its own thread.
        auto deliver = [this, context = QPointer<QObject>(context),
                        done = std::move(done)](Outcome<R> outcome) {
            QMetaObject::invokeMethod(
                this,
                [context, done, outcome = std::move(outcome)] {
                    if (context)
                        done(outcome);
                },
                Qt::QueuedConnection);
        };
        send(
            [work = std::move(work), deliver](SqlSession& session) {
                Outcome<R> outcome;
                try {
                    outcome.value = work(session);
                } catch (...) {
                    outcome.error = std::current_exception();
                }
                deliver(std::move(outcome));
            },
            [deliver](std::exception_ptr error) {
                deliver(Outcome<R>{std::nullopt, error});
            });
    }

    // One statement on its own; gives the number of rows that it changed.
    QCoro::Task<qint64> execute(SqlStatement statement);
    // Every statement of the batch in one transaction; a failing statement rolls all of them back. Every
    // table that the batch addresses counts as changed. An empty batch runs nothing.
    QCoro::Task<void> runBatch(Batch batch);
    // The rows of one statement.
    QCoro::Task<QList<SqlRow>> select(SqlStatement statement);

Q_SIGNALS:
    void tablesChanged(const QSet<QString>& tables);

private:
    using Job = std::function<void(SqlSession&)>;
    using Failure = std::function<void(std::exception_ptr)>;
    void send(Job job, Failure failure);
    void startOpening();

    QThread m_thread;
    DatabaseWorker* m_worker;
    PathSource m_path;
    bool m_openingStarted = false;
};

} // namespace velyn
