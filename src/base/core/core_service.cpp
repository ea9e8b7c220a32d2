#include "core/core_service.h"

#include "common/deadline_queue.h"
#include "common/future_ext.h"
#include "common/identifiers.h"
#include "common/json_decode.h"
#include "common/print.h"
#include "common/signal_wait.h"
#include "core/core_connection.h"
#include "core/core_event_manager.h"
#include "core/core_line_reader.h"
#include "core/core_process.h"
#include "core/peer_credentials.h"
#include "storage/app_path.h"

#include <QCoreApplication>

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace velyn {

namespace {

// The command as its record's codec writes it, {"method":…,"data":…,"id":"<method>#<identifier>"}, put
// together directly: the method's name and the identifier are plain ASCII that needs no escaping, and the
// data comes written. A latency test sends thousands of these in a row.
QByteArray commandLine(ActionMethod method, std::string_view dataText, const Ids::TimedId& id) {
    const std::string_view name = enumName(method);
    const auto nameLength = static_cast<qsizetype>(name.size());
    QByteArray line;
    line.reserve(static_cast<qsizetype>(dataText.size()) + 2 * nameLength + 64);
    line.append(R"({"method":")")
        .append(name.data(), nameLength)
        .append(R"(","data":)")
        .append(dataText.data(), static_cast<qsizetype>(dataText.size()))
        .append(R"(,"id":")")
        .append(name.data(), nameLength)
        .append('#');
    id.appendTo(line);
    line.append(R"("})");
    return line;
}

// The identifier of the call a reply names, when the reply names one: "<method>#<identifier>".
struct NamedCall {
    QStringView method;
    Ids::TimedId id;
};

std::optional<NamedCall> namedCall(QStringView text) {
    const qsizetype hash = text.indexOf(u'#');
    if (hash < 0)
        return std::nullopt;
    const std::optional<Ids::TimedId> id = Ids::TimedId::read(text.sliced(hash + 1));
    if (!id)
        return std::nullopt;
    return NamedCall{text.first(hash), *id};
}

} // namespace

QString defaultCorePath() {
    return appPath().corePath();
}

CoreService::CoreService(CoreServiceOptions options, EventSink eventSink, QObject* parent)
    : CoreHandlerInterface(options.commands, parent)
    , m_options(std::move(options))
    , m_eventSink(std::move(eventSink)) {
    connect(&m_server, &CoreSocketServer::connectionArrived, this, &CoreService::attachSocket);
    connect(this, &CoreService::connectionAttached, this, &CoreService::startProgressed);
    initServer();
}

CoreService::~CoreService() {
    m_lifetime.end();
    if (m_connection)
        m_connection->disconnect(this);
    // Waiting calls end now with no reply: their time-outs may never come (the event loop may be ending
    // with us). They resume here, see this transport gone and unwind without touching it.
    clearCompleter();
    // Children go with us: the connection closes, and every core process still alive is killed and
    // reaped by its own destructor; the server deletes its socket file.
}

QCoro::Task<void> CoreService::initServer() {
    const LifetimeWatch alive = m_lifetime.watch();
    if (!m_options.staleSocketFolder.isEmpty())
        removeStaleCoreSockets(m_options.staleSocketFolder);
    try {
        // Each attempt draws a new path, so one path that cannot be used does not sink all three.
        auto attempt = [this, alive]() -> QCoro::Task<bool> {
            alive.check();
            co_return m_server.bind(m_options.drawSocketPath());
        };
        auto binding = retry(std::move(attempt), [](bool bound) { return !bound; });
        co_await std::move(binding);
    } catch (const OwnerGone&) {
    } catch (...) {
        reportUnhandledError(QStringLiteral("core socket"), std::current_exception());
    }
}

int CoreService::livingProcessCount() const {
    int count = 0;
    for (const CoreProcess* process : findChildren<CoreProcess*>(Qt::FindDirectChildrenOnly))
        if (!process->hasEnded())
            ++count;
    return count;
}

qint64 CoreService::coreProcessId() const {
    return m_process ? m_process->processId() : 0;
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
    destroySocket();
    auto* connection = new CoreConnection(socket, m_options.readInterval, this);
    m_connection = connection;
    paceReads();
    connect(connection, &CoreConnection::lineReceived, this,
            [this](const CoreInputLine& line) { handleLine(line); });
    connect(connection, &CoreConnection::ended, this,
            [this, connection] { handleConnectionEnded(connection); });
    emit connectionAttached();
    connection->startReading();
}

bool CoreService::destroySocket() {
    if (!m_connection)
        return false;
    CoreConnection* old = m_connection;
    m_connection = nullptr;
    const bool wasOpen = old->isOpen();
    old->close();
    old->deleteLater();
    return wasOpen;
}

void CoreService::handleConnectionEnded(CoreConnection* connection) {
    // Only an end that we did not cause is a crash: a closed or replaced connection was detached
    // before it was closed.
    const bool crashed = connection == m_connection;
    if (crashed)
        handleInvokeCrashEvent();
    m_connectionEnded = true;
    emit connectionEnded();
    if (!crashed)
        return;
    // Nothing can answer on a connection whose input has ended: the calls waiting on it end now, with no
    // reply, rather than at their time-outs.
    emit startProgressed();
    clearCompleter();
}

void CoreService::handleInvokeCrashEvent() {
    sendEvent(CoreEvent{CoreEventType::crash, "socket done"});
}

void CoreService::sendEvent(const CoreEvent& event) {
    if (m_eventSink)
        m_eventSink(event);
}

bool CoreService::isCoreGone() const {
    if (!m_everStarted || m_startsUnderWay > 0)
        return false;
    return !m_connection || !m_connection->isOpen();
}

QCoro::Task<bool> CoreService::waitForConnection(std::chrono::milliseconds limit) {
    const LifetimeWatch alive = m_lifetime.watch();
    const QDeadlineTimer deadline(limit);
    while (true) {
        if (isCoreGone())
            co_return false;
        if (isConnected())
            co_return true;
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0)
            co_return false;
        co_await waitForSignal(this, &CoreService::startProgressed, std::chrono::milliseconds(remaining));
        alive.check();
    }
}

// ---- Lines ---------------------------------------------------------------------------------------------

namespace {

// The reply's data is taken along, not copied: a parsed profile is megabytes. A parsed text is never
// nested deeper than the limit, so neither is the data inside it.
ActionResult readReply(Json line) {
    Json data;
    const auto found = line.find("data");
    const bool hasData = found != line.end();
    if (hasData)
        data = std::exchange(*found, Json());
    ActionResult result = fromJson<ActionResult>(line);
    if (hasData)
        result.data = std::move(data);
    return result;
}

ActionResult readReply(const QString& text) {
    return readReply(decodeJsonAs(text, JsonShape::object));
}

bool isAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A long line from its UTF-8 bytes, read as the decoded text would be: a leading byte order mark and the
// surrounding white space go, and the bytes are parsed without a detour through UTF-16.
ActionResult readLongReply(const QByteArray& raw) {
    if (!CoreLineReader::isWellFormedUtf8(raw))
        throw std::runtime_error("the core sent input that is not well-formed UTF-8");
    std::string_view text(raw.constData(), static_cast<std::size_t>(raw.size()));
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    while (!text.empty() && isAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back()))
        text.remove_suffix(1);
    // White space beyond ASCII is trimmed by the text's own rules; JSON never begins or ends with it.
    const auto nonAscii = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    if (!text.empty() && (nonAscii(text.front()) || nonAscii(text.back())))
        return readReply(CoreLineReader::decode(raw).text.trimmed());
    return readReply(decodeJsonAs(text, JsonShape::object));
}

} // namespace

void CoreService::handleLine(const CoreInputLine& line) {
    try {
        // Long lines (whole node or connection lists, the parsed profile) are checked and decoded on a
        // worker straight into the reply; the short ones, thousands a second in a latency test, at once,
        // without a task of their own.
        if (line.isRaw()) {
            handleLongLine(line.raw);
            return;
        }
        if (!line.wellFormed)
            throw std::runtime_error("the core sent input that is not well-formed UTF-8");
        handleResult(readReply(line.text.trimmed()));
    } catch (...) {
        reportUnhandledError(QStringLiteral("core line"), std::current_exception());
    }
}

QCoro::Task<void> CoreService::handleLongLine(QByteArray raw) {
    const LifetimeWatch alive = m_lifetime.watch();
    try {
        QCoro::Task<ActionResult> decoding =
            runWorkerJob([raw = std::move(raw)]() mutable { return readLongReply(std::exchange(raw, {})); });
        ActionResult result = co_await std::move(decoding);
        alive.check();
        handleResult(std::move(result));
    } catch (const OwnerGone&) {
    } catch (...) {
        reportUnhandledError(QStringLiteral("core line"), std::current_exception());
    }
}

void CoreService::handleResult(ActionResult result) {
    const std::optional<NamedCall> named = result.id ? namedCall(*result.id) : std::nullopt;
    auto found = named ? m_pending.constFind(named->id) : m_pending.cend();
    if (found != m_pending.cend() && QLatin1StringView(enumName(found->method)) != named->method)
        found = m_pending.cend();
    if (result.id && result.id->isEmpty())
        sendEvent(fromJson<CoreEvent>(result.data));
    if (found == m_pending.cend() || found->reply.isCompleted())
        return;
    // Copied first: completing resumes the caller at once, which may change the map (or end this transport).
    Completer<std::optional<ActionResult>> reply = found->reply;
    if (!matchesReplyKind(result.data, found->expected)) {
        // The core has answered, wrongly; it will not answer again, so the call fails now instead of
        // waiting out its time-out. The line is reported like any other the program cannot use.
        const auto error =
            std::make_exception_ptr(CoreWrongReplyError(found->method, found->expected, result.data));
        reportUnhandledError(QStringLiteral("core line"), error);
        reply.completeError(error);
        return;
    }
    reply.complete(std::move(result));
}

// ---- Calls ---------------------------------------------------------------------------------------------

QCoro::Task<std::optional<ActionResult>> CoreService::invoke(ActionMethod method, Json data,
                                                             std::optional<std::chrono::milliseconds> timeout,
                                                             CoreReplyKind expected) {
    return invokeWritten(method, dumpJsonUtf8(data), timeout, expected);
}

QCoro::Task<std::optional<ActionResult>> CoreService::invokeWritten(ActionMethod method, std::string dataText,
                                                                    std::optional<std::chrono::milliseconds> timeout,
                                                                    CoreReplyKind expected) {
    const Ids::TimedId id = Ids::TimedId::draw();
    const std::chrono::milliseconds limit = timeout.value_or(m_options.replyTimeout);
    Completer<std::optional<ActionResult>> reply;
    m_pending.insert(id, PendingCall{reply, method, expected});
    paceReads();

    {
        // Neither the data's text nor the line outlives the write: a latency test has thousands of calls
        // waiting at once, and each would keep both for its whole wait (tens of megabytes touched anew by
        // the first test of a run).
        QByteArray line = commandLine(method, std::exchange(dataText, {}), id);
        if (isConnected()) {
            // Written at once, as the wait below would: a latency test sends thousands of these in a row. A
            // command that could not be written will never be answered, so its call ends at once with none.
            if (!m_connection->writeLine(line)) {
                reportUnhandledError(
                    QStringLiteral("core command"),
                    std::make_exception_ptr(std::runtime_error("the core connection is closed")));
                reply.safeCompleter();
            }
        } else {
            // Not awaited: the call waits for its reply, not for the write.
            [](CoreService* self, QByteArray line, std::chrono::milliseconds limit,
               Completer<std::optional<ActionResult>> reply) -> QCoro::Task<void> {
                try {
                    co_await self->sendMessage(std::move(line), limit);
                } catch (const OwnerGone&) {
                } catch (...) {
                    reportUnhandledError(QStringLiteral("core command"), std::current_exception());
                    reply.safeCompleter();
                }
            }(this, std::move(line), limit, reply);
        }
    }

    // One deadline on the thread's queue, not a timer and a task of its own: thousands of calls may wait
    // at once (one per node of a latency test). Past it the call yields none; its slot stays for the
    // clean-up grace, so that a late reply is known and dropped quietly, then it is forgotten.
    bool timedOut = false; // the deadline is cancelled with this frame, so it may point into it
    std::optional<ScheduledCall> deadline;
    if (!reply.isCompleted())
        deadline.emplace(limit, [&timedOut, self = QPointer<CoreService>(this), id, reply,
                                 grace = m_options.cleanupGrace] {
            timedOut = true;
            Completer<std::optional<ActionResult>> unanswered = reply;
            unanswered.safeCompleter();
            if (self)
                DeadlineQueue::forThisThread().add(grace, [self, id] {
                    if (self && self->m_pending.remove(id))
                        self->paceReads();
                });
        });
    const LifetimeWatch alive = m_lifetime.watch();
    std::optional<ActionResult> result;
    std::exception_ptr failure;
    try {
        result = co_await reply.take();
    } catch (...) {
        failure = std::current_exception();
    }
    // Answered (or failed) in time: the slot goes now. After the deadline the clean-up takes it; with
    // this transport gone, nothing of it is touched.
    if (alive.alive() && !timedOut && m_pending.remove(id))
        paceReads();
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<void> CoreService::sendMessage(QByteArray line, std::chrono::milliseconds limit) {
    const LifetimeWatch alive = m_lifetime.watch();
    // Awaited into a variable: GCC 12 corrupts the frame of a coroutine that co_awaits inside a condition.
    const bool connected = co_await waitForConnection(limit);
    alive.check();
    if (!connected)
        throw std::runtime_error("no core connection to write to");
    if (!m_connection || !m_connection->writeLine(line))
        throw std::runtime_error("the core connection is closed");
}

void CoreService::expectCalls(qsizetype count) {
    if (count <= 0)
        return;
    m_pending.reserve(m_pending.size() + count);
    DeadlineQueue::forThisThread().reserve(static_cast<std::size_t>(count));
}

void CoreService::paceReads() {
    // A few calls waiting are mostly a sequence of commands, each waiting for the reply before it: read
    // at once. Many are a stream of answers (a latency test's), where a few milliseconds do not show.
    constexpr int kStreamOfAnswers = 32;
    if (m_connection)
        m_connection->setPaced(m_pending.size() >= kStreamOfAnswers);
}

void CoreService::clearCompleter() {
    // A snapshot: completing resumes the callers at once, and they may issue new calls.
    const QList<PendingCall> calls = m_pending.values();
    for (const PendingCall& call : calls) {
        Completer<std::optional<ActionResult>> reply = call.reply;
        reply.safeCompleter();
    }
}

// ---- Lifecycle -----------------------------------------------------------------------------------------

QCoro::Task<QString> CoreService::preload() {
    const LifetimeWatch alive = m_lifetime.watch();
    try {
        co_await start();
        alive.check();
    } catch (const CoreStartError& error) {
        if (error.kind() == CoreStartError::Kind::notStarted)
            throw;
        co_return QString::fromStdString(error.what());
    }
    co_return QString();
}

QCoro::Task<void> CoreService::start() {
    const LifetimeWatch alive = m_lifetime.watch();
    m_everStarted = true;
    ++m_startsUnderWay;
    std::exception_ptr failure;
    try {
        co_await launch();
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.alive()) {
        --m_startsUnderWay;
        // Commands waiting for this start's connection learn whether a core is coming.
        emit startProgressed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> CoreService::launch() {
    const LifetimeWatch alive = m_lifetime.watch();
    if (m_process) {
        co_await shutdown(false);
        alive.check();
    }
    if (!isServerReady())
        throw CoreStartError(CoreStartError::Kind::noServer,
                             QStringLiteral("the core socket could not be bound"));

    auto* process = new CoreProcess(m_options.corePath, {m_server.path()}, m_options.killGrace, this);
    if (!process->start()) {
        const QString failure = process->failure();
        delete process;
        throw CoreStartError(CoreStartError::Kind::notStarted,
                             QStringLiteral("cannot start the core %1: %2").arg(m_options.corePath, failure));
    }
    m_process = process;
    connect(process, &CoreProcess::ended, this, &CoreService::startProgressed);

    QPointer<CoreProcess> started(process);
    const QDeadlineTimer deadline(m_options.connectTimeout);
    while (true) {
        if (!started || m_process != started)
            throw CoreStartError(CoreStartError::Kind::endedEarly,
                                 QStringLiteral("the core was stopped before it connected"));
        if (isConnected())
            co_return;
        if (started->hasEnded()) {
            const QString failure = started->failure();
            const bool neverRan = started->failedToStart();
            m_process = nullptr;
            started->terminate();
            throw CoreStartError(
                neverRan ? CoreStartError::Kind::notStarted : CoreStartError::Kind::endedEarly,
                neverRan ? QStringLiteral("cannot start the core %1: %2").arg(m_options.corePath, failure)
                         : failure + QStringLiteral(" before it connected"));
        }
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            throw CoreStartError(CoreStartError::Kind::notConnected,
                                 QStringLiteral("the core did not connect within %1 ms")
                                     .arg(m_options.connectTimeout.count()));
        co_await waitForSignal(this, &CoreService::startProgressed, std::chrono::milliseconds(remaining));
        alive.check();
    }
}

QCoro::Task<bool> CoreService::shutdown(bool wait) {
    if (!m_connection && !m_process)
        co_return false;
    m_connectionEnded = false;
    const bool closedOpenConnection = destroySocket();
    if (CoreProcess* process = m_process) {
        m_process = nullptr;
        process->terminate();
    }
    emit startProgressed();
    // Last: the callers it resumes run at once and may well start the core anew.
    clearCompleter();
    if (!wait || !closedOpenConnection || m_connectionEnded)
        co_return true;
    co_await waitForSignal(this, &CoreService::connectionEnded);
    co_return true;
}

QCoro::Task<bool> CoreService::destroy() {
    const LifetimeWatch alive = m_lifetime.watch();
    co_await shutdown(false);
    alive.check();
    m_server.close();
    co_return true;
}

CoreService& coreService() {
    // Parented to the application, so that its end kills a core still running and deletes the socket
    // file even when the exit sequence could not run.
    static CoreService* instance = new CoreService(
        {}, [](const CoreEvent& event) { coreEventManager().sendEvent(event); },
        QCoreApplication::instance());
    return *instance;
}

} // namespace velyn

#include "moc_core_service.cpp"
