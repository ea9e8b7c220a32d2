/*
 * Turns each command for the core into a typed coroutine. Most methods go through flag, text or
 * outcome, which differ in what they return when no reply comes; all three use call, which waits
 * for a connection and then hands over to the virtual-style hooks waitForConnection and invoke.
 * Commands whose result nobody needs are started detached. A missing reply becomes false, an empty
 * text, a message, a default value or, for getConfig, an exception.
 */
#include "core/core_handler_interface.h"

#include "common/print.h"

namespace velyn {

bool matchesReplyKind(const Json& value, CoreReplyKind kind) {
    switch (kind) {
    case CoreReplyKind::any: return true;
    case CoreReplyKind::boolean: return value.is_boolean();
    case CoreReplyKind::text: return value.is_string();
    case CoreReplyKind::object: return value.is_object();
    }
    // Reached just when kind holds a value outside the enumerators; such a reply counts as not
    // matching.
    return false;
}

QString noReplyText(ActionMethod method) {
    return QStringLiteral("The core did not answer the command %1").arg(enumQName(method));
}

CoreNoReplyError::CoreNoReplyError(ActionMethod method)
    : std::runtime_error(noReplyText(method).toStdString())
    , m_method(method) {}

CoreHandlerInterface::CoreHandlerInterface(Timings timings, QObject* parent)
    : QObject(parent)
    , m_timings(timings) {}

// There are two separate waits: first up to connectWait for a connection, then the reply's own
// limit. With 10 s for the first and 5 s for the second, a caller could wait about 15 s. Nothing
// is sent when the first wait fails, and that case alone is logged here.
QCoro::Task<std::optional<ActionResult>> CoreHandlerInterface::call(ActionMethod method, Json data,
                                                                     CoreReplyKind expected,
                                                                     std::optional<std::chrono::milliseconds> timeout) {
    if (!co_await waitForConnection(m_timings.connectWait)) {
        commonPrint().log(QStringLiteral("Invoke pre %1 timeout no connection to the core within %2 ms")
                              .arg(enumQName(method))
                              .arg(m_timings.connectWait.count()),
                          LogLevel::error);
        co_return std::nullopt;
    }
    // An empty timeout is passed on as it is, which leaves the choice of a default to invoke.
    co_return co_await invoke(method, std::move(data), timeout, expected);
}

// Asks for a boolean reply, and get<bool> relies on invoke to hold back replies of another kind,
// since it would throw on them. False can mean either that the core said false or that it did not
// answer.
QCoro::Task<bool> CoreHandlerInterface::flag(ActionMethod method, Json data) {
    const std::optional<ActionResult> reply = co_await call(method, std::move(data), CoreReplyKind::boolean);
    co_return reply ? reply->data.get<bool>() : false;
}

// An empty result is ambiguous: the core may have sent an empty text or nothing at all. Use
// outcome where the caller has to tell these apart.
QCoro::Task<QString> CoreHandlerInterface::text(ActionMethod method, Json data) {
    const std::optional<ActionResult> reply = co_await call(method, std::move(data), CoreReplyKind::text);
    co_return reply ? fromStd(reply->data.get_ref<const std::string&>()) : QString();
}

// Like text, except that silence yields the noReplyText message, so a command that went unanswered
// cannot be mistaken for one answered with an empty text.
QCoro::Task<QString> CoreHandlerInterface::outcome(ActionMethod method, Json data) {
    const std::optional<ActionResult> reply = co_await call(method, std::move(data), CoreReplyKind::text);
    co_return reply ? fromStd(reply->data.get_ref<const std::string&>()) : noReplyText(method);
}

void CoreHandlerInterface::sendWithoutWaiting(ActionMethod method) {
    // Its outcome, the wait for the connection and its log line included, happens later and is dropped.
    runDetached(call(method, nullptr, CoreReplyKind::any));
}

QCoro::Task<bool> CoreHandlerInterface::init(InitParams params) {
    co_return co_await flag(ActionMethod::initClash, commandData(params));
}

QCoro::Task<bool> CoreHandlerInterface::isInit() { co_return co_await flag(ActionMethod::getIsInit); }

QCoro::Task<bool> CoreHandlerInterface::forceGc() { co_return co_await flag(ActionMethod::forceGc); }

QCoro::Task<QString> CoreHandlerInterface::validateConfig(QString path) {
    co_return co_await outcome(ActionMethod::validateConfig, path.toStdString());
}

QCoro::Task<QString> CoreHandlerInterface::updateConfig(UpdateParams params) {
    co_return co_await outcome(ActionMethod::updateConfig, commandData(params));
}

QCoro::Task<Result<Json>> CoreHandlerInterface::getConfig(QString path) {
    const std::optional<ActionResult> reply =
        co_await call(ActionMethod::getConfig, path.toStdString(), CoreReplyKind::any);
    // The result type carries what the core replied, so the absence of a reply is thrown instead
    // of being folded into it. Callers have to handle both ways of failing.
    if (!reply) throw CoreNoReplyError(ActionMethod::getConfig);
    co_return reply->toResult();
}

QCoro::Task<ProxiesData> CoreHandlerInterface::getProxies() {
    const std::optional<ActionResult> reply = co_await call(ActionMethod::getProxies, nullptr, CoreReplyKind::object);
    // No reply gives a default-constructed value, so callers cannot tell it from a reply that
    // parses to the same content.
    if (!reply) co_return ProxiesData{};
    co_return fromJson<ProxiesData>(reply->data);
}

QCoro::Task<QString> CoreHandlerInterface::changeProxy(ChangeProxyParams params) {
    co_return co_await outcome(ActionMethod::changeProxy, commandData(params));
}

QCoro::Task<QString> CoreHandlerInterface::getTraffic(bool onlyProxy) {
    co_return co_await text(ActionMethod::getTraffic, onlyProxy);
}

QCoro::Task<QString> CoreHandlerInterface::getTotalTraffic(bool onlyProxy) {
    co_return co_await text(ActionMethod::getTotalTraffic, onlyProxy);
}

void CoreHandlerInterface::resetTraffic() { sendWithoutWaiting(ActionMethod::resetTraffic); }

// The argument is sent as JSON text inside a string, not as an object. Two limits apply: the
// "timeout" field travels to the core with the test, while delayTestTimeout bounds the wait for
// the reply on this side.
QCoro::Task<QString> CoreHandlerInterface::asyncTestDelay(QString url, QString proxyName) {
    Json test = Json::object();
    test["proxy-name"] = proxyName.toStdString();
    test["timeout"] = delayTestCoreTimeoutMillis;
    test["test-url"] = url.toStdString();
    const std::optional<ActionResult> reply =
        co_await call(ActionMethod::asyncTestDelay, dumpJson(test).toStdString(), CoreReplyKind::text,
                      m_timings.delayTestTimeout);
    if (reply) co_return fromStd(reply->data.get_ref<const std::string&>());
    // Without a reply, a result with the same name and address and a delay of 0 is made up, so the
    // caller still gets JSON text it can parse and assign to the right node.
    co_return toJsonText(Delay{proxyName, url, 0});
}

QCoro::Task<QString> CoreHandlerInterface::getConnections() { co_return co_await text(ActionMethod::getConnections); }

QCoro::Task<bool> CoreHandlerInterface::closeConnections() { co_return co_await flag(ActionMethod::closeConnections); }

QCoro::Task<bool> CoreHandlerInterface::resetConnections() { co_return co_await flag(ActionMethod::resetConnections); }

QCoro::Task<bool> CoreHandlerInterface::closeConnection(QString id) {
    co_return co_await flag(ActionMethod::closeConnection, id.toStdString());
}

QCoro::Task<QString> CoreHandlerInterface::getExternalProviders() {
    co_return co_await text(ActionMethod::getExternalProviders);
}

QCoro::Task<QString> CoreHandlerInterface::getExternalProvider(QString name) {
    co_return co_await text(ActionMethod::getExternalProvider, name.toStdString());
}

QCoro::Task<QString> CoreHandlerInterface::updateGeoData(UpdateGeoDataParams params) {
    co_return co_await outcome(ActionMethod::updateGeoData, commandData(params));
}

void CoreHandlerInterface::startLog() { sendWithoutWaiting(ActionMethod::startLog); }

// Returns before the command is sent, like startLog and resetTraffic; a failure does not reach the
// caller.
void CoreHandlerInterface::stopLog() { sendWithoutWaiting(ActionMethod::stopLog); }

QCoro::Task<bool> CoreHandlerInterface::startListener() { co_return co_await flag(ActionMethod::startListener); }

QCoro::Task<bool> CoreHandlerInterface::stopListener() { co_return co_await flag(ActionMethod::stopListener); }

QCoro::Task<QString> CoreHandlerInterface::getMemory() { co_return co_await text(ActionMethod::getMemory); }

QCoro::Task<QString> CoreHandlerInterface::setupConfig(SetupParams params) {
    co_return co_await outcome(ActionMethod::setupConfig, commandData(params));
}

QCoro::Task<QString> CoreHandlerInterface::deleteFile(QString path) {
    co_return co_await text(ActionMethod::deleteFile, path.toStdString());
}

} // namespace velyn
