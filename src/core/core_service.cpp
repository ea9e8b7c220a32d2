/*
 * Runs the core as a child process and talks to it over a local socket. start launches the process
 * and waits until attachSocket accepts its connection; invoke registers a call under a fresh id,
 * sends the command and waits, and handleLine and handleResult settle that call or pass an event
 * to the sink. The state shared by these paths is m_process, m_connection and m_pending, and they
 * change it between suspensions. shutdown undoes start and releases waiting callers.
 */
#include "core/core_service.h"

#include "common/clock.h"
#include "common/print.h"
#include "core/core_connection.h"
#include "core/core_line_reader.h"
#include "core/core_process.h"
#include "core/peer_credentials.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QTimer>
#include <QtConcurrent>

namespace velyn {

namespace {

// Lines this long are decoded on a worker, so a large reply does not hold up the main thread.
constexpr qsizetype workerDecodeLength = 51200;

// Joins the method, a hash sign, the time in microseconds and eight random letters: method "m" at
// time 5 gives "m#5" and the letters. The id is therefore never empty, which matters because
// handleResult takes an empty id for an event.
QString makeCallId(const QString& method) {
    QString letters(8, Qt::Uninitialized);
    for (QChar& letter : letters)
        letter = QChar(u'a' + static_cast<char16_t>(QRandomGenerator::global()->bounded(26)));
    return method + QLatin1Char('#') + QString::number(Clock::instance().nowMicros()) + letters;
}

Json crashEvent(const QString& message) {
    Json event = Json::object();
    event["type"] = "crash";
    event["data"] = message.toStdString();
    return event;
}

bool isEventType(const Json& type) {
    if (!type.is_string()) return false;
    const std::string& name = type.get_ref<const std::string&>();
    return name == "log" || name == "delay" || name == "request" || name == "loaded" || name == "crash";
}

} // namespace

QString defaultCorePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/VelynCore");
}

CoreService::CoreService(CoreServiceOptions options, EventSink eventSink, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_eventSink(std::move(eventSink)) {
    // Connected before the server is bound, so no arrival is missed. Forwarding connectionAttached
    // to startProgressed lets start wait on one signal for both a connection and an ended process.
    connect(&m_server, &CoreSocketServer::connectionArrived, this, &CoreService::attachSocket);
    connect(this, &CoreService::connectionAttached, this, &CoreService::startProgressed);
    initServer();
}

CoreService::~CoreService() {
    // Releases callers still waiting for replies, then detaches the connection so that it cannot
    // call back during destruction.
    clearCompleter();
    if (m_connection) m_connection->disconnect(this);
    // Children go with us: the connection closes, and every core process still alive is killed and
    // reaped by its own destructor; the server deletes its socket file.
}

void CoreService::initServer() {
    // A failed bind is reported, not thrown, so the service can still be constructed; start tests
    // the server again and refuses to run without it.
    if (!m_server.bind(m_options.drawSocketPath))
        reportUnhandledError(QStringLiteral("core socket"),
                             std::make_exception_ptr(std::runtime_error("retry error")));
}

// Counts by children, not by m_process, so a core that shutdown has let go of is included until it
// has ended.
int CoreService::livingProcessCount() const {
    int count = 0;
    for (const CoreProcess* process : findChildren<CoreProcess*>(Qt::FindDirectChildrenOnly))
        if (!process->hasEnded()) ++count;
    return count;
}

// ---- Connections ---------------------------------------------------------------------------------------

void CoreService::attachSocket(QLocalSocket* socket) {
    // Only the process we started may speak for the core. Qt knows a child's id as soon as `start`
    // returns, before the event loop can hand us its connection, so the check never races the start.
    const std::optional<qint64> peer = peerProcessId(socket->socketDescriptor());
    const bool fromOurCore = m_process && !m_process->hasEnded() && peer && *peer == m_process->processId();
    if (!fromOurCore) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The newest connection replaces the old one, which is closed first and not taken for a crash.
    destroySocket();
    auto* connection = new CoreConnection(socket, this);
    m_connection = connection;
    connect(connection, &CoreConnection::lineReceived, this,
            [this](const CoreInputLine& line) { handleLine(line); });
    connect(connection, &CoreConnection::ended, this,
            [this, connection] { handleConnectionEnded(connection); });
    emit connectionAttached();
    // Comes last because it may hand on lines, or even the end of the input, before it returns;
    // m_connection and both handlers must be in place by then.
    connection->startReading();
}

bool CoreService::destroySocket() {
    if (!m_connection) return false;
    CoreConnection* old = m_connection;
    // Cleared before close, which emits ended at once: handleConnectionEnded compares against this
    // pointer to tell a crash from a deliberate close.
    m_connection = nullptr;
    const bool wasOpen = old->isOpen();
    old->close();
    old->deleteLater();
    return wasOpen;
}

void CoreService::handleConnectionEnded(CoreConnection* connection) {
    // Only an end that we did not cause is a crash: a closed or replaced connection was detached
    // before it was closed.
    if (connection == m_connection) handleInvokeCrashEvent();
    // Remembered as well as signalled, so that shutdown can notice an end that came before it
    // began to wait.
    m_connectionEnded = true;
    emit connectionEnded();
}

void CoreService::handleInvokeCrashEvent() { sendEvent(crashEvent(QStringLiteral("socket done"))); }

void CoreService::sendEvent(const Json& event) {
    if (m_eventSink) m_eventSink(event);
}

QCoro::Task<bool> CoreService::waitForConnection(std::chrono::milliseconds limit) {
    if (isConnected()) co_return true;
    const auto attached = co_await qCoro(this, &CoreService::connectionAttached, limit);
    co_return attached.has_value();
}

// ---- Lines ---------------------------------------------------------------------------------------------

QCoro::Task<void> CoreService::handleLine(CoreInputLine line) {
    // The signal handler drops the task, so errors have to be caught and reported here. One bad
    // line does not stop later ones.
    try {
        if (!line.wellFormed) throw std::runtime_error("the core sent input that is not well-formed UTF-8");
        const QString text = line.text.trimmed();
        Json json;
        // Measured in UTF-16 units after trimming. While the worker parses, the event loop goes
        // on, so a shorter line that arrives later may be handled first.
        if (text.size() >= workerDecodeLength) {
            json = co_await QtConcurrent::run([text] { return parseJson(text); });
        } else {
            json = parseJson(text);
        }
        handleResult(readCoreLine(json));
    } catch (...) {
        reportUnhandledError(QStringLiteral("core line"), std::current_exception());
    }
}

void CoreService::handleResult(const CoreLine& line) {
    const auto call = line.id ? m_pending.value(*line.id) : nullptr;
    if (line.id && line.id->isEmpty()) {
        // The object test must precede value(), which throws on other JSON types.
        if (!line.data.is_object() || !isEventType(line.data.value("type", Json())))
            throw JsonReadError(JsonReadError::Kind::UnknownName, "data.type", "not a core event");
        Json event = Json::object();
        event["type"] = line.data["type"];
        event["data"] = line.data.value("data", Json());
        sendEvent(event);
    }
    // Drops lines with an unknown id and late or repeated replies. Events end here too, as no call
    // is registered under an empty id.
    if (!call || call->isSettled()) return;
    // A reply of the wrong kind does not settle the call; the error is reported by handleLine and
    // the caller keeps waiting until its limit.
    if (!matchesReplyKind(line.data, call->expected()))
        throw JsonReadError(JsonReadError::Kind::WrongType, "data",
                            std::string("unexpected reply to ") + line.method.toStdString() + ": " +
                                line.data.type_name());
    call->settle(line);
}

// ---- Calls ---------------------------------------------------------------------------------------------

QCoro::Task<std::optional<CoreLine>> CoreService::invoke(QString method, Json data,
                                                          std::optional<std::chrono::milliseconds> timeout,
                                                          CoreReplyKind expected) {
    const QString id = makeCallId(method);
    const std::chrono::milliseconds limit = timeout.value_or(m_options.replyTimeout);
    auto call = std::make_shared<PendingCoreCall>(expected);
    // Registered before the command is sent, so that even an immediate reply finds its call.
    m_pending.insert(id, call);
    // The entry outlives the caller's wait by the grace period: a limit of 3000 ms and a grace of
    // 500 ms would remove it after 3500 ms.
    QTimer::singleShot(limit + m_options.cleanupGrace, this, [this, id, call] { forgetCall(id, call); });

    // Not awaited: the call waits for its reply, not for the write.
    [](CoreService* self, QByteArray line, std::chrono::milliseconds limit) -> QCoro::Task<void> {
        // The lambda takes parameters instead of captures because the closure is gone once this
        // statement ends, while the coroutine may still be suspended. A failed send is just
        // reported; it does not settle the call.
        try {
            co_await self->sendMessage(std::move(line), limit);
        } catch (...) {
            reportUnhandledError(QStringLiteral("core command"), std::current_exception());
        }
    }(this, writeCoreCommand(method, data, id), limit);

    co_return co_await call->wait(limit);
}

QCoro::Task<void> CoreService::sendMessage(QByteArray line, std::chrono::milliseconds limit) {
    // The service may be destroyed during the wait, so members are touched afterwards only once
    // this pointer has been tested.
    QPointer<CoreService> self(this);
    if (!co_await waitForConnection(limit)) {
        if (!self) co_return;
        throw std::runtime_error("no core connection to write to");
    }
    if (!self || !m_connection || !m_connection->writeLine(line))
        throw std::runtime_error("the core connection is closed");
}

void CoreService::forgetCall(const QString& id, const std::shared_ptr<PendingCoreCall>& call) {
    const auto it = m_pending.constFind(id);
    // Compares the call as well as the id, so the timer removes no entry but its own.
    if (it == m_pending.cend() || it.value() != call) return;
    call->settle(std::nullopt);
    m_pending.erase(it);
}

void CoreService::clearCompleter() {
    // Settling resumes nobody synchronously, so iterating the map itself is safe.
    for (const auto& call : std::as_const(m_pending)) call->settle(std::nullopt);
}

// ---- Lifecycle -----------------------------------------------------------------------------------------

QCoro::Task<QString> CoreService::preload() {
    // An empty text means the core is connected. A core that could not be launched is rethrown,
    // while the other start errors come back as their message.
    try {
        co_await start();
    } catch (const CoreStartError& error) {
        if (error.kind() == CoreStartError::Kind::notStarted) throw;
        co_return QString::fromStdString(error.what());
    }
    co_return QString();
}

QCoro::Task<void> CoreService::start() {
    // Starting again replaces the running core; shutdown(false) does not wait for the old
    // connection's end.
    if (m_process) co_await shutdown(false);
    if (!isServerReady())
        throw CoreStartError(CoreStartError::Kind::noServer, QStringLiteral("the core socket could not be bound"));

    auto* process = new CoreProcess(m_options.corePath, {m_server.path()}, m_options.killGrace, this);
    if (!process->start()) {
        const QString failure = process->failure();
        delete process;
        throw CoreStartError(CoreStartError::Kind::notStarted,
                             QStringLiteral("cannot start the core %1: %2").arg(m_options.corePath, failure));
    }
    // Set before control returns to the event loop, because attachSocket accepts a connection from
    // this process alone.
    m_process = process;
    connect(process, &CoreProcess::ended, this, &CoreService::startProgressed);

    // Either object may vanish while the loop is suspended, so both are held weakly and tested
    // after each wake-up, the service first because the later tests read its members.
    QPointer<CoreProcess> started(process);
    QPointer<CoreService> self(this);
    // Fixed once for the whole loop, so wake-ups do not extend it: with 5000 ms allowed, a wake-up
    // after 2000 ms leaves 3000.
    const QDeadlineTimer deadline(m_options.connectTimeout);
    while (true) {
        if (!self) throw CoreStartError(CoreStartError::Kind::endedEarly, QStringLiteral("the core service is gone"));
        if (!started || m_process != started)
            throw CoreStartError(CoreStartError::Kind::endedEarly,
                                 QStringLiteral("the core was stopped before it connected"));
        if (isConnected()) co_return;
        if (started->hasEnded()) {
            const QString failure = started->failure();
            const bool neverRan = started->failedToStart();
            m_process = nullptr;
            started->terminate();
            throw CoreStartError(neverRan ? CoreStartError::Kind::notStarted : CoreStartError::Kind::endedEarly,
                                 neverRan ? QStringLiteral("cannot start the core %1: %2").arg(m_options.corePath, failure)
                                          : failure + QStringLiteral(" before it connected"));
        }
        const qint64 remaining = deadline.remainingTime();
        // The process is left running and m_process stays set, so a connection that comes later is
        // still accepted.
        if (remaining <= 0)
            throw CoreStartError(CoreStartError::Kind::notConnected,
                                 QStringLiteral("the core did not connect within %1 ms")
                                     .arg(m_options.connectTimeout.count()));
        // The result is ignored: signal or timeout, the loop looks at the state afresh.
        co_await qCoro(this, &CoreService::startProgressed, std::chrono::milliseconds(remaining));
    }
}

QCoro::Task<bool> CoreService::shutdown(bool wait) {
    if (!m_connection && !m_process) co_return false;
    // Reset before destroySocket, which can set it again at once through the ended signal.
    m_connectionEnded = false;
    // Closed before the process is terminated, so that the core's exit is not reported as a crash.
    const bool closedOpenConnection = destroySocket();
    clearCompleter();
    if (m_process) {
        CoreProcess* process = m_process;
        m_process = nullptr;
        process->terminate();
    }
    // Wakes a start still waiting, which then sees that m_process has changed and throws.
    emit startProgressed();
    if (!wait || !closedOpenConnection || m_connectionEnded) co_return true;
    co_await qCoro(this, &CoreService::connectionEnded);
    co_return true;
}

QCoro::Task<bool> CoreService::destroy() {
    // Without waiting, shutdown runs through without suspending, so no new connection can slip in
    // before the server closes.
    co_await shutdown(false);
    m_server.close();
    co_return true;
}

} // namespace velyn
