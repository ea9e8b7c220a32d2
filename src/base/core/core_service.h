#pragma once

#include "common/completer.h"
#include "common/identifiers.h"
#include "common/json.h"
#include "core/core_handler_interface.h"
#include "core/core_socket_server.h"
#include "models/core_protocol.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velyn {

class CoreConnection;
class CoreProcess;
struct CoreInputLine;

// The core executable beside the program's own: "<executable folder>/VelynCore".
QString defaultCorePath();

// What the transport needs from outside; tests shorten the times.
struct CoreServiceOptions {
    std::function<QString()> drawSocketPath = drawCoreSocketPath; // one path per bind attempt
    // Where the sockets of earlier runs are cleared away before binding; none when empty.
    QString staleSocketFolder = coreSocketFolder();
    QString corePath = defaultCorePath();
    std::chrono::milliseconds replyTimeout = std::chrono::seconds(180);
    std::chrono::milliseconds cleanupGrace = std::chrono::milliseconds(300);
    // How long `start` waits for the started core to connect.
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(10);
    // How long a terminated core may take before it is killed.
    std::chrono::milliseconds killGrace = std::chrono::seconds(2);
    // How long a command waits for the connection, and a latency test for its reply.
    CoreHandlerInterface::Timings commands;
    // While many calls wait at once, the connection is read at most once per this interval (see
    // CoreConnection): their answers then cost the thread one wake-up per interval, however they are spread.
    std::chrono::milliseconds readInterval = std::chrono::milliseconds(8);
};

// Why the core could not be brought up.
class CoreStartError : public std::runtime_error {
public:
    enum class Kind {
        noServer,     // the socket could not be bound
        notStarted,   // the system could not start the executable
        endedEarly,   // the process ended (or was stopped) before it connected
        notConnected, // it kept running but did not connect in time
    };
    CoreStartError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString())
        , m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The transport to the proxy core: the socket server, the core process and the line protocol. The
// program is the server; it starts the core with the socket path as its only argument and accepts only
// the connection whose peer is that very process. Commands go out as JSON lines with an identifier;
// replies are matched by it in any order, lines without identifier are events for the sink.
class CoreService : public CoreHandlerInterface {
    Q_OBJECT
public:
    using EventSink = std::function<void(const CoreEvent& event)>;

    explicit CoreService(CoreServiceOptions options = {}, EventSink eventSink = {},
                         QObject* parent = nullptr);
    ~CoreService() override;

    CoreService(const CoreService&) = delete;
    CoreService& operator=(const CoreService&) = delete;

    // Sends one command and yields its reply, or none when no reply came within the time-out (the reply
    // time-out of the options when none is given); never fails for want of a reply. A reply of another
    // kind than the expected one fails the call at once with CoreWrongReplyError.
    QCoro::Task<std::optional<ActionResult>> invoke(ActionMethod method, Json data,
                                                    std::optional<std::chrono::milliseconds> timeout,
                                                    CoreReplyKind expected) override;
    // The same with the data already written: it goes into the line as it is.
    QCoro::Task<std::optional<ActionResult>> invokeWritten(ActionMethod method, std::string dataText,
                                                           std::optional<std::chrono::milliseconds> timeout,
                                                           CoreReplyKind expected) override;

    // Waits (at most `limit`) for the connection, then writes the line and a line feed.
    QCoro::Task<void> sendMessage(QByteArray line, std::chrono::milliseconds limit);

    // Settles the call that a reply answers (failing it when the reply is of the wrong kind), or hands an
    // event on. Replies to no waiting call (unknown, repeated or past the call's clean-up) are dropped.
    void handleResult(ActionResult result);

    // Starts the core and waits for its connection: "" when it connected, else why it did not. A core
    // that the system cannot start at all is raised as CoreStartError.
    QCoro::Task<QString> preload();

    // Starts (or restarts) the core; completes once it has connected, fails with CoreStartError.
    QCoro::Task<void> start();

    // Closes the connection, settles every waiting call with none and terminates the core; false when
    // nothing was running. With `wait`, completes once the closed connection's input has ended.
    QCoro::Task<bool> shutdown(bool wait);

    // Shuts the core down, closes the server and deletes the socket file.
    QCoro::Task<bool> destroy();

    // Whether a connection of the started core is current. It stays so after the core's input has
    // ended, until a shutdown or a newer connection replaces it.
    bool isConnected() const { return m_connection != nullptr; }
    // Waits for the connection; false when it did not come within `limit`, and at once when the core is
    // known to be gone.
    QCoro::Task<bool> waitForConnection(std::chrono::milliseconds limit) override;
    // A core had connected, and now no connection is open and no start is under way.
    bool isCoreGone() const override;
    bool isConnectedNow() const override { return isConnected(); }

    bool isServerReady() const { return m_server.isListening(); }
    // The bound socket file's path; empty when binding failed or after destroy.
    QString socketPath() const { return m_server.path(); }

    // Core processes not yet reaped, the current one and those being terminated.
    int livingProcessCount() const;
    // The process id of the current core; 0 when there is none.
    qint64 coreProcessId() const;
    // Calls waiting for their reply, and those past their time-out for the clean-up grace.
    int pendingCallCount() const { return static_cast<int>(m_pending.size()); }
    // Makes room for this many more calls about to wait at once (a latency test's): the table of waiting
    // calls and the deadlines grow once, not step by step while thousands start.
    void expectCalls(qsizetype count);

signals:
    void connectionAttached();
    void connectionEnded();
    // Something a waiting `start` or command looks at has changed: connected, process ended, connection
    // ended, start ended, shutdown.
    void startProgressed();

private:
    QCoro::Task<void> initServer();
    QCoro::Task<void> launch();
    void attachSocket(class QLocalSocket* socket);
    bool destroySocket();
    void handleConnectionEnded(CoreConnection* connection);
    void handleLine(const CoreInputLine& line);
    QCoro::Task<void> handleLongLine(QByteArray raw);
    void handleInvokeCrashEvent();
    void clearCompleter();
    void sendEvent(const CoreEvent& event);
    // Paces the connection's reads while many calls wait for their answers.
    void paceReads();

    CoreServiceOptions m_options;
    EventSink m_eventSink;
    CoreSocketServer m_server;
    CoreConnection* m_connection = nullptr;
    bool m_connectionEnded = false;
    // A start has been made once; starts waiting for their core's connection.
    bool m_everStarted = false;
    int m_startsUnderWay = 0;
    struct PendingCall {
        Completer<std::optional<ActionResult>> reply;
        ActionMethod method = ActionMethod::message;
        CoreReplyKind expected = CoreReplyKind::any;
    };
    // By the identifier after the method's name in the call's "<method>#<identifier>"; a reply's method
    // name is checked against the call's.
    QHash<Ids::TimedId, PendingCall> m_pending;
    QPointer<CoreProcess> m_process;
};

// The process-wide transport, made (and its socket bound) on first use; its events go to the
// process-wide fan-out. It lives as long as the application object.
CoreService& coreService();

} // namespace velyn
