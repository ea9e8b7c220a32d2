#pragma once

#include "common/detached.h"
#include "common/lifetime.h"
#include "enum/action_method.h"
#include "models/core_protocol.h"
#include "models/values.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace velyn {

// The JSON kind a command's reply value must have. A reply of another kind is no answer the command can
// use: the call it names fails at once with CoreWrongReplyError.
enum class CoreReplyKind { any, boolean, text, object };

bool matchesReplyKind(const Json& value, CoreReplyKind kind);

// A command whose caller needs an answer got none.
class CoreNoReplyError : public std::runtime_error {
public:
    explicit CoreNoReplyError(ActionMethod method);
    ActionMethod method() const { return m_method; }

protected:
    CoreNoReplyError(ActionMethod method, const std::string& message);

private:
    ActionMethod m_method;
};

// The core answered a command with data of a kind the command cannot read ("the core answered initClash
// with an object where a boolean was expected"). The answer will not come again, so the call ends with this
// at once instead of waiting out its time-out; like silence, it gives the caller nothing to use.
class CoreWrongReplyError : public CoreNoReplyError {
public:
    CoreWrongReplyError(ActionMethod method, CoreReplyKind expected, const Json& received);
};

// The text a command that reports its outcome as text yields when the core did not answer it.
QString noReplyText(ActionMethod method);

// One operation per command that the program sends to the core. Each puts its data into the form the
// core expects, sends it through the transport, and turns the reply into its result. Queries that get
// no answer yield a neutral value (false, empty text, empty data); commands whose text reports success
// or failure yield an error text naming the command instead, since silence is not success. A reply of the
// wrong kind is a failure, not silence: queries (and `getConfig`) throw CoreWrongReplyError, commands that
// report their outcome as text yield its text.
class CoreHandlerInterface : public QObject {
    Q_OBJECT
public:
    // How long a command waits for the core's connection before it gives up unsent, and how long a
    // latency test waits for its reply.
    struct Timings {
        std::chrono::milliseconds connectWait = std::chrono::seconds(10);
        std::chrono::milliseconds delayTestTimeout = std::chrono::seconds(15);
    };
    // The time the core itself gives a latency test.
    static constexpr int delayTestCoreTimeoutMillis = 5000;

    explicit CoreHandlerInterface(Timings timings, QObject* parent = nullptr);

    // What the transport supplies: sending one command (a reply of the expected kind, none at the
    // time-out, or CoreWrongReplyError as soon as a reply of another kind comes) and waiting for the core's
    // connection.
    virtual QCoro::Task<std::optional<ActionResult>> invoke(ActionMethod method, Json data,
                                                            std::optional<std::chrono::milliseconds> timeout,
                                                            CoreReplyKind expected) = 0;
    // The same with the data already written as its JSON text, for commands sent thousands of times in a
    // row: a transport that writes lines takes the text as it is. By default it is read back into a value.
    virtual QCoro::Task<std::optional<ActionResult>> invokeWritten(ActionMethod method, std::string dataText,
                                                                   std::optional<std::chrono::milliseconds> timeout,
                                                                   CoreReplyKind expected);
    virtual QCoro::Task<bool> waitForConnection(std::chrono::milliseconds limit) = 0;
    // The core had connected and is known to be gone (its connection ended or it was shut down) with no
    // new start under way: nothing can answer, so a command fails at once instead of waiting for it.
    virtual bool isCoreGone() const { return false; }
    // Whether the connection is there now, so that no wait is needed; false when unsure.
    virtual bool isConnectedNow() const { return false; }

    QCoro::Task<bool> init(InitParams params);
    QCoro::Task<bool> isInit();
    QCoro::Task<bool> forceGc();
    QCoro::Task<QString> validateConfig(QString path);
    QCoro::Task<QString> updateConfig(UpdateParams params);
    // The parsed profile, or the core's error. Throws CoreNoReplyError when the core does not answer.
    QCoro::Task<Result<Json>> getConfig(QString path);
    QCoro::Task<ProxiesData> getProxies();
    QCoro::Task<QString> changeProxy(ChangeProxyParams params);
    QCoro::Task<QString> getTraffic(bool onlyProxy);
    QCoro::Task<QString> getTotalTraffic(bool onlyProxy);
    void resetTraffic();
    // The delay as the core's JSON text; without an answer within 15 s, that of a value 0.
    QCoro::Task<QString> asyncTestDelay(QString url, QString proxyName);
    // The same test with its result read straight from the reply's text; without an answer within
    // `answerWait` (the timings' delay-test wait when none is given), a value 0.
    QCoro::Task<Delay> testDelay(QString url, QString proxyName,
                                 std::optional<std::chrono::milliseconds> answerWait = std::nullopt);
    // The list's text as the core wrote it (UTF-8): a list of thousands polled every second goes to its
    // reader without a conversion on this thread.
    QCoro::Task<std::string> getConnections();
    QCoro::Task<bool> closeConnections();
    QCoro::Task<bool> resetConnections();
    QCoro::Task<bool> closeConnection(QString id);
    QCoro::Task<QString> getExternalProviders();
    QCoro::Task<QString> getExternalProvider(QString name);
    QCoro::Task<QString> updateGeoData(UpdateGeoDataParams params);
    void startLog();
    void stopLog();
    QCoro::Task<bool> startListener();
    QCoro::Task<bool> stopListener();
    // The same with a limit of its own: none when the core did not answer within it.
    QCoro::Task<std::optional<bool>> stopListener(std::chrono::milliseconds limit);
    QCoro::Task<QString> getMemory();
    QCoro::Task<QString> setupConfig(SetupParams params);
    QCoro::Task<QString> deleteFile(QString path);

protected:
    // Waits for the connection (at most the connect wait; without it the command is not sent and an
    // error line is logged), then sends the command; none when either gives nothing. With the core known
    // to be gone it gives none at once.
    QCoro::Task<std::optional<ActionResult>> call(ActionMethod method, Json data, CoreReplyKind expected,
                                                  std::optional<std::chrono::milliseconds> timeout = {});

    // Ends with the transport; a command still waiting then unwinds without touching it. A subclass ends
    // it first thing in its destructor.
    OwnerLifetime m_lifetime;

private:
    // The wait for the connection and the command after it.
    QCoro::Task<std::optional<ActionResult>> callOnceConnected(ActionMethod method, Json data,
                                                               CoreReplyKind expected,
                                                               std::optional<std::chrono::milliseconds> timeout);
    QCoro::Task<std::optional<ActionResult>> callDelayTest(const QString& url, const QString& proxyName,
                                                           std::chrono::milliseconds answerWait);
    QCoro::Task<bool> flag(ActionMethod method, Json data);
    QCoro::Task<QString> text(ActionMethod method, Json data);
    QCoro::Task<QString> outcome(ActionMethod method, Json data);
    void sendWithoutWaiting(ActionMethod method);

    Timings m_timings;
};

} // namespace velyn
