/*
 * Keeps one SQLite connection on a thread of its own and feeds it jobs as queued calls, so they
 * run one after another in the order sent. The first job starts the opening: the path is awaited
 * on the caller's side, then open or failOpening is queued to the worker, and jobs that arrive
 * earlier wait in a deque. SQLite's hooks collect the names of changed tables, first as pending
 * and after a commit as committed, and the worker announces the committed ones once the job has
 * run. The destructor queues the close behind the jobs and joins the thread before it deletes the
 * worker.
 */
#include "storage/database_connection.h"

#include "storage/file_ext.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <sqlite3.h>

#include <chrono>
#include <deque>

namespace velyn {

// Lives on the database's thread and owns the SQLite connection there; every member runs on that thread.
class DatabaseWorker : public QObject {
public:
    using Job = std::function<void(SqlSession&)>;
    using Failure = std::function<void(std::exception_ptr)>;
    using Announce = std::function<void(QSet<QString>)>;

    DatabaseWorker(DatabaseConnection::Setup setup, DatabaseConnection::ChangeRule changeRule,
                   Announce announce)
        : m_setup(std::move(setup))
        , m_changeRule(std::move(changeRule))
        , m_announce(std::move(announce)) {}

    void open(const QString& path) {
        try {
            // The file holds the subscription addresses: it is made owner-only before SQLite writes to it,
            // and SQLite gives its journal the same permissions.
            if (!QFileInfo::exists(path))
                FileExt::writeBytesNow(path, QByteArray());
            // Setup runs before the hooks are installed, so its own schema writes are not
            // collected for an announcement. m_connection is set last: if a step throws, it stays
            // null and m_openError tells the outcome to the waiting jobs.
            auto connection = std::make_unique<SqliteConnection>(path);
            m_setup(*connection);
            installHooks(connection->handle());
            m_connection = std::move(connection);
        } catch (...) {
            m_openError = std::current_exception();
        }
        drainWaiting();
    }

    void failOpening(std::exception_ptr error) {
        m_openError = error;
        drainWaiting();
    }

    void execute(Job job, Failure failure) {
        // Neither a connection nor an error means that the opening has not ended yet; the job is
        // kept for drainWaiting. The error is tested before the connection is used, so a job that
        // comes after close fails instead of dereferencing a null pointer.
        if (!m_connection && !m_openError) {
            m_waiting.emplace_back(std::move(job), std::move(failure));
            return;
        }
        if (m_openError) {
            failure(m_openError);
            return;
        }
        SqlSession session(*m_connection, [this](const TableWrite& write) { noteWrite(write); });
        job(session);
        // Names still here belong to writes that had not committed when the job ended; left in
        // place, they would be announced with a later job's commit.
        m_pending.clear();
        if (!m_committed.isEmpty())
            m_announce(std::exchange(m_committed, {}));
    }

    void close() {
        // Replaces an earlier opening error, so waiting and later jobs end with this one. It has
        // to be set before the draining, see drainWaiting.
        m_openError =
            std::make_exception_ptr(SqliteError(SQLITE_MISUSE, QStringLiteral("The database was closed")));
        drainWaiting();
        m_connection.reset();
    }

private:
    // Needs m_connection or m_openError to be set: with neither, execute would put each job back
    // into the queue and the loop would not end.
    void drainWaiting() {
        while (!m_waiting.empty()) {
            auto [job, failure] = std::move(m_waiting.front());
            m_waiting.pop_front();
            execute(std::move(job), std::move(failure));
        }
    }

    // Inside a transaction the tables wait for the commit hook. Outside one no commit follows that
    // could move them, so they count as committed at once.
    void noteWrite(const TableWrite& write) {
        (m_connection->inTransaction() ? m_pending : m_committed).unite(m_changeRule(write));
    }

    void installHooks(sqlite3* db) {
        sqlite3_update_hook(
            db,
            [](void* self, int operation, const char*, const char* table, sqlite3_int64) {
                const WriteKind kind = operation == SQLITE_DELETE   ? WriteKind::remove
                                       : operation == SQLITE_INSERT ? WriteKind::insert
                                                                    : WriteKind::update;
                auto* worker = static_cast<DatabaseWorker*>(self);
                // SQLite calls this while the statement still runs, before its commit, so the
                // table is only pending. A lone statement commits by itself and passes through the
                // commit hook too.
                worker->m_pending.unite(worker->m_changeRule({QString::fromUtf8(table), kind}));
            },
            this);
        sqlite3_commit_hook(
            db,
            [](void* self) {
                auto* worker = static_cast<DatabaseWorker*>(self);
                worker->m_committed.unite(std::exchange(worker->m_pending, {}));
                // Zero lets the commit go on; any other value would make SQLite turn it into a
                // rollback.
                return 0;
            },
            this);
        sqlite3_rollback_hook(
            db, [](void* self) { static_cast<DatabaseWorker*>(self)->m_pending.clear(); }, this);
    }

    DatabaseConnection::Setup m_setup;
    DatabaseConnection::ChangeRule m_changeRule;
    Announce m_announce;
    std::unique_ptr<SqliteConnection> m_connection;
    std::exception_ptr m_openError;
    std::deque<std::pair<Job, Failure>> m_waiting;
    QSet<QString> m_pending;   // changed in the transaction that is still open
    QSet<QString> m_committed; // changed and committed, not yet announced
};

DatabaseConnection::DatabaseConnection(PathSource path, Setup setup, ChangeRule changeRule)
    : m_path(std::move(path)) {
    // The worker calls this on the database's thread; the queued call moves the emit to the thread
    // of this object.
    m_worker = new DatabaseWorker(std::move(setup), std::move(changeRule), [this](QSet<QString> tables) {
        QMetaObject::invokeMethod(
            this, [this, tables] { Q_EMIT tablesChanged(tables); }, Qt::QueuedConnection);
    });
    m_worker->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("database"));
    m_thread.start();
}

namespace {
constexpr std::chrono::milliseconds kCloseWait{2000};
} // namespace

DatabaseConnection::~DatabaseConnection() {
    DatabaseWorker* worker = m_worker;
    QThread* thread = &m_thread;
    // The close goes behind the jobs already queued, so every write asked for before reaches the file.
    QMetaObject::invokeMethod(
        worker,
        [worker, thread] {
            worker->close();
            thread->quit();
        },
        Qt::QueuedConnection);
    // Once the application object is gone (the connection is a process-wide one, ended at process exit),
    // queued work may never be delivered: then the thread is stopped directly and the connection closed
    // here, the thread having ended.
    if (!m_thread.wait(QDeadlineTimer(kCloseWait))) {
        // A job that runs longer than the 2000 ms also leads here. The second wait has no limit,
        // so the worker is idle when close is called from this thread; if the queued close ran in
        // the meantime, this one finds a null connection.
        m_thread.quit();
        m_thread.wait();
        worker->close();
    }
    delete m_worker;
}

void DatabaseConnection::send(Job job, Failure failure) {
    // The flag has no lock, so send must be called from one thread only.
    if (!m_openingStarted)
        startOpening();
    DatabaseWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [worker, job = std::move(job), failure = std::move(failure)] { worker->execute(job, failure); },
        Qt::QueuedConnection);
}

namespace {

// The parameters are taken by value because they must live in the coroutine's frame across the
// wait. If the connection was destroyed meanwhile, `open` is not called, as the worker pointer
// that it holds would dangle.
QCoro::Task<void> openWhenPathKnown(QPointer<DatabaseConnection> connection,
                                    DatabaseConnection::PathSource path,
                                    std::function<void(QString, std::exception_ptr)> open) {
    QString file;
    std::exception_ptr error;
    try {
        file = co_await path();
    } catch (...) {
        error = std::current_exception();
    }
    if (connection)
        open(file, error);
}

} // namespace

void DatabaseConnection::startOpening() {
    // Set before the path is asked for, so a job sent meanwhile starts no second opening. It stays
    // set after a failure, so the path is not asked for again.
    m_openingStarted = true;
    DatabaseWorker* worker = m_worker;
    openWhenPathKnown(this, m_path, [worker](QString file, std::exception_ptr error) {
        QMetaObject::invokeMethod(
            worker,
            [worker, file, error] {
                if (error) {
                    worker->failOpening(error);
                } else {
                    worker->open(file);
                }
            },
            Qt::QueuedConnection);
    });
}

QCoro::Task<qint64> DatabaseConnection::execute(SqlStatement statement) {
    return run<qint64>([statement = std::move(statement)](SqlSession& session) {
        return session.connection().execute(statement.sql, statement.parameters);
    });
}

QCoro::Task<void> DatabaseConnection::runBatch(Batch batch) {
    // Returns a finished task without calling send, so an empty batch does not open the file
    // either.
    if (batch.isEmpty())
        return []() -> QCoro::Task<void> { co_return; }();
    return run<void>([batch = std::move(batch)](SqlSession& session) {
        SqliteConnection& connection = session.connection();
        SqliteTransaction transaction(connection);
        for (const BatchStatement& write : batch.statements()) {
            connection.execute(write.statement.sql, write.statement.parameters);
            // Noted while the transaction is open, so the tables stay pending until the commit
            // below; a later statement that throws leaves them unannounced.
            session.noteWrite(write.write);
        }
        transaction.commit();
    });
}

QCoro::Task<QList<SqlRow>> DatabaseConnection::select(SqlStatement statement) {
    return run<QList<SqlRow>>([statement = std::move(statement)](SqlSession& session) {
        return session.connection().select(statement.sql, statement.parameters);
    });
}

} // namespace velyn

#include "moc_database_connection.cpp"
