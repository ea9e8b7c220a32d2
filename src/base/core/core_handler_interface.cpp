/*
 * Carries commands to the core and turns each reply into a typed result. A public operation builds
 * its JSON data and hands it to `call`, which sends at once over a live connection or first waits
 * for one in `callOnceConnected`; the transport's `invoke` then does the sending. Three helpers
 * settle what silence means: `flag` gives false, `text` gives empty text, and `outcome` gives an
 * error text. The expected reply kind travels with each command, and the helpers read the reply's
 * value without checking it again, so a transport must hold to that kind.
 */
#include "core/core_handler_interface.h"

#include "common/json_decode.h"
#include "common/json_string.h"
#include "common/print.h"

namespace velyn {

// The match is by JSON type alone, with no conversion: a null, a 0 or the string "true" does not
// pass as a boolean. Only `any` lets a null through.
bool matchesReplyKind(const Json& value, CoreReplyKind kind) {
    switch (kind) {
    case CoreReplyKind::any:
        return true;
    case CoreReplyKind::boolean:
        return value.is_boolean();
    case CoreReplyKind::text:
        return value.is_string();
    case CoreReplyKind::object:
        return value.is_object();
    }
    // Reached only by a value outside the enumerators, which then counts as a mismatch.
    return false;
}

// Shared by the exception and by `outcome`, so silence reads the same whether it is thrown or
// returned as text.
QString noReplyText(ActionMethod method) {
    return QString::fromLatin1(kCoreNoReplyLeadIn) + enumQName(method);
}

CoreNoReplyError::CoreNoReplyError(ActionMethod method)
    : CoreNoReplyError(method, noReplyText(method).toStdString()) {}

// The protected form lets a derived error bring its own wording while `method()` still names the
// command.
CoreNoReplyError::CoreNoReplyError(ActionMethod method, const std::string& message)
    : std::runtime_error(message)
    , m_method(method) {}

namespace {

const char* expectedKindText(CoreReplyKind kind) {
    switch (kind) {
    case CoreReplyKind::boolean:
        return "a boolean";
    case CoreReplyKind::text:
        return "a string";
    case CoreReplyKind::object:
        return "an object";
    case CoreReplyKind::any:
        break;
    }
    return "any value";
}

const char* receivedKindText(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::binary:
        return "binary data";
    case Json::value_t::discarded:
        return "nothing";
    // The three number types share one wording, since a reader of the message gains nothing from
    // the storage form. Listing them instead of using a default lets a compiler warn when a new
    // type is not handled.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        break;
    }
    return "a number";
}

} // namespace

// Being a CoreNoReplyError, this is also caught by handlers for silence; code that treats the two
// differently must catch this type first. An array in reply to initClash gives "the core answered
// initClash with an array where a boolean was expected".
CoreWrongReplyError::CoreWrongReplyError(ActionMethod method, CoreReplyKind expected, const Json& received)
    : CoreNoReplyError(method, "the core answered " + std::string(enumName(method)) + " with " +
                                   receivedKindText(received) + " where " + expectedKindText(expected) +
                                   " was expected") {}

CoreHandlerInterface::CoreHandlerInterface(Timings timings, QObject* parent)
    : QObject(parent)
    , m_timings(timings) {}

QCoro::Task<std::optional<ActionResult>>
CoreHandlerInterface::invokeWritten(ActionMethod method, std::string dataText,
                                    std::optional<std::chrono::milliseconds> timeout, CoreReplyKind expected) {
    // A plain function that returns the task of `invoke`, so the text is parsed during the call
    // itself and `dataText` need not outlive it.
    return invoke(method, parseJson(dataText), timeout, expected);
}

QCoro::Task<std::optional<ActionResult>>
CoreHandlerInterface::call(ActionMethod method, Json data, CoreReplyKind expected,
                           std::optional<std::chrono::milliseconds> timeout) {
    // Connected already (as for all but the first commands), the command goes straight out: a coroutine
    // of its own for the wait would cost one for every one of thousands of commands in a row.
    if (isConnectedNow())
        return invoke(method, std::move(data), timeout, expected);
    return callOnceConnected(method, std::move(data), expected, timeout);
}

QCoro::Task<std::optional<ActionResult>>
CoreHandlerInterface::callOnceConnected(ActionMethod method, Json data, CoreReplyKind expected,
                                        std::optional<std::chrono::milliseconds> timeout) {
    // Taken before the first suspension, because the object may be destroyed while the command
    // waits.
    const LifetimeWatch alive = m_lifetime.watch();
    // Awaited into a variable: GCC 12 corrupts the frame of a coroutine that co_awaits inside a condition.
    bool connected = isConnectedNow();
    if (!connected && !isCoreGone()) {
        connected = co_await waitForConnection(m_timings.connectWait);
        // Has to come before anything else reads a member: `isCoreGone()` and `m_timings` below
        // belong to an object that may have ended during the wait.
        alive.check();
    }
    // Asked a second time because the core can go away during the wait. If it does, the log says
    // the core is not connected instead of blaming a time-out that did not run its full length.
    if (!connected && isCoreGone()) {
        commonPrint().log(
            QStringLiteral("Invoke pre %1 not sent: the core is not connected").arg(enumQName(method)),
            LogLevel::error);
        co_return std::nullopt;
    }
    if (!connected) {
        commonPrint().log(QStringLiteral("Invoke pre %1 timeout no connection to the core within %2 ms")
                              .arg(enumQName(method))
                              .arg(m_timings.connectWait.count()),
                          LogLevel::error);
        co_return std::nullopt;
    }
    // The time spent on connecting is not taken off `timeout`. With the default 10 s connect wait
    // and a 3 s limit, a command can take about 13 s in all.
    co_return co_await invoke(method, std::move(data), timeout, expected);
}

QCoro::Task<bool> CoreHandlerInterface::flag(ActionMethod method, Json data) {
    const std::optional<ActionResult> reply = co_await call(method, std::move(data), CoreReplyKind::boolean);
    // A false from the core and no reply look alike to the caller; `stopListener` with a limit
    // keeps them apart. A reply of the wrong kind throws out of the `call` above.
    co_return reply ? reply->data.get<bool>() : false;
}

QCoro::Task<QString> CoreHandlerInterface::text(ActionMethod method, Json data) {
    const std::optional<ActionResult> reply = co_await call(method, std::move(data), CoreReplyKind::text);
    co_return reply ? fromStd(reply->data.get_ref<const std::string&>()) : QString();
}

QCoro::Task<QString> CoreHandlerInterface::outcome(ActionMethod method, Json data) {
    // The caller reads any text but "" as the command's failure, so a reply it cannot read becomes the
    // text that says so, as silence becomes the text that says that.
    std::optional<ActionResult> reply;
    // Empty means that nothing was caught. This works as a marker because the message of
    // CoreWrongReplyError starts with fixed words and so cannot be empty.
    QString failure;
    try {
        reply = co_await call(method, std::move(data), CoreReplyKind::text);
    } catch (const CoreWrongReplyError& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!failure.isEmpty())
        co_return failure;
    // An empty reply text stays empty and means success, while a missing reply becomes a non-empty
    // text, so silence cannot pass for success.
    co_return reply ? fromStd(reply->data.get_ref<const std::string&>()) : noReplyText(method);
}

void CoreHandlerInterface::sendWithoutWaiting(ActionMethod method) {
    // Its outcome, the wait for the connection and its log line included, happens later and is dropped.
    runDetached(call(method, nullptr, CoreReplyKind::any), QStringLiteral("core command"));
}

// Arguments of an awaited call are named and moved in, never made in the call itself: GCC 12 destroys
// such temporaries twice or never when the awaited coroutine suspends. Null and boolean JSON values own
// nothing, so they are the exception.

QCoro::Task<bool> CoreHandlerInterface::init(InitParams params) {
    Json data = commandData(params);
    co_return co_await flag(ActionMethod::initClash, std::move(data));
}

QCoro::Task<bool> CoreHandlerInterface::isInit() {
    co_return co_await flag(ActionMethod::getIsInit, Json());
}

QCoro::Task<bool> CoreHandlerInterface::forceGc() {
    co_return co_await flag(ActionMethod::forceGc, Json());
}

QCoro::Task<QString> CoreHandlerInterface::validateConfig(QString path) {
    Json data = path.toStdString();
    co_return co_await outcome(ActionMethod::validateConfig, std::move(data));
}

QCoro::Task<QString> CoreHandlerInterface::updateConfig(UpdateParams params) {
    Json data = commandData(params);
    co_return co_await outcome(ActionMethod::updateConfig, std::move(data));
}

QCoro::Task<Result<Json>> CoreHandlerInterface::getConfig(QString path) {
    Json data = path.toStdString();
    // Any kind is let through here, and `toResult()` makes the value or the error out of the
    // reply.
    std::optional<ActionResult> reply =
        co_await call(ActionMethod::getConfig, std::move(data), CoreReplyKind::any);
    // Throwing keeps silence apart from an error that the core itself reported, which comes back
    // inside the Result.
    if (!reply)
        throw CoreNoReplyError(ActionMethod::getConfig);
    co_return std::move(*reply).toResult();
}

QCoro::Task<ProxiesData> CoreHandlerInterface::getProxies() {
    const std::optional<ActionResult> reply =
        co_await call(ActionMethod::getProxies, Json(), CoreReplyKind::object);
    if (!reply)
        co_return ProxiesData{};
    co_return fromJson<ProxiesData>(reply->data);
}

QCoro::Task<QString> CoreHandlerInterface::changeProxy(ChangeProxyParams params) {
    Json data = commandData(params);
    co_return co_await outcome(ActionMethod::changeProxy, std::move(data));
}

QCoro::Task<QString> CoreHandlerInterface::getTraffic(bool onlyProxy) {
    co_return co_await text(ActionMethod::getTraffic, Json(onlyProxy));
}

QCoro::Task<QString> CoreHandlerInterface::getTotalTraffic(bool onlyProxy) {
    co_return co_await text(ActionMethod::getTotalTraffic, Json(onlyProxy));
}

void CoreHandlerInterface::resetTraffic() {
    sendWithoutWaiting(ActionMethod::resetTraffic);
}

// Not a coroutine: both references are read before it returns, and the task gets strings of its
// own. Turning it into a coroutine would tie the task to the caller's strings.
QCoro::Task<std::optional<ActionResult>> CoreHandlerInterface::callDelayTest(const QString& url,
                                                                              const QString& proxyName,
                                                                              std::chrono::milliseconds answerWait) {
    // The test travels as a JSON text inside the command's data, a string. A latency test sends thousands
    // of these in a row, so both are written here at once, as text, without building and writing values.
    std::string test;
    // The fixed parts, the four quotes and the digits of 5000 take 46 bytes, so 64 leaves some
    // room. The sizes count UTF-16 units, so non-ASCII or escaped characters may need more; the
    // string then simply grows.
    test.reserve(static_cast<std::size_t>(proxyName.size() + url.size()) + 64);
    test += R"({"proxy-name":)";
    appendJsonString(test, proxyName.toStdString());
    test += R"(,"timeout":)";
    test += std::to_string(delayTestCoreTimeoutMillis);
    test += R"(,"test-url":)";
    appendJsonString(test, url.toStdString());
    test += '}';
    if (!isConnectedNow())
        return call(ActionMethod::asyncTestDelay, Json(std::move(test)), CoreReplyKind::text, answerWait);
    // The finished object is written a second time as a JSON string, so its quotes are escaped:
    // {"proxy-name":"A" becomes "{\"proxy-name\":\"A\" on the wire. The branch above leaves that
    // step to the Json string value.
    std::string data;
    appendJsonString(data, test);
    return invokeWritten(ActionMethod::asyncTestDelay, std::move(data), answerWait, CoreReplyKind::text);
}

QCoro::Task<QString> CoreHandlerInterface::asyncTestDelay(QString url, QString proxyName) {
    QCoro::Task<std::optional<ActionResult>> testing = callDelayTest(url, proxyName, m_timings.delayTestTimeout);
    const std::optional<ActionResult> reply = co_await std::move(testing);
    if (reply)
        co_return fromStd(reply->data.get_ref<const std::string&>());
    // Both strings are still whole here, since `callDelayTest` only read them.
    co_return toJsonText(Delay{proxyName, url, 0});
}

QCoro::Task<Delay> CoreHandlerInterface::testDelay(QString url, QString proxyName,
                                                   std::optional<std::chrono::milliseconds> answerWait) {
    // `answerWait` changes only how long this side waits; the core is still told 5000 ms. With a
    // wait of 3 s, a proxy that answers after 4 s is reported as 0.
    QCoro::Task<std::optional<ActionResult>> testing =
        callDelayTest(url, proxyName, answerWait.value_or(m_timings.delayTestTimeout));
    const std::optional<ActionResult> reply = co_await std::move(testing);
    if (!reply)
        co_return Delay{std::move(proxyName), std::move(url), 0};
    // The reply's text is read as it came, without a detour through a QString: thousands come in a row.
    const std::string& text = reply->data.get_ref<const std::string&>();
    // The view points into `reply`, which must therefore stay alive until the decoding is done.
    co_return fromJson<Delay>(decodeJsonAs(std::string_view(text), JsonShape::object));
}

QCoro::Task<std::string> CoreHandlerInterface::getConnections() {
    // Left non-const, unlike in the other queries, so that the text can be moved out of the reply;
    // const would turn the move into a copy of the whole list.
    std::optional<ActionResult> reply = co_await call(ActionMethod::getConnections, Json(), CoreReplyKind::text);
    co_return reply ? std::move(reply->data.get_ref<std::string&>()) : std::string();
}

QCoro::Task<bool> CoreHandlerInterface::closeConnections() {
    co_return co_await flag(ActionMethod::closeConnections, Json());
}

QCoro::Task<bool> CoreHandlerInterface::resetConnections() {
    co_return co_await flag(ActionMethod::resetConnections, Json());
}

QCoro::Task<bool> CoreHandlerInterface::closeConnection(QString id) {
    Json data = id.toStdString();
    co_return co_await flag(ActionMethod::closeConnection, std::move(data));
}

QCoro::Task<QString> CoreHandlerInterface::getExternalProviders() {
    co_return co_await text(ActionMethod::getExternalProviders, Json());
}

QCoro::Task<QString> CoreHandlerInterface::getExternalProvider(QString name) {
    Json data = name.toStdString();
    co_return co_await text(ActionMethod::getExternalProvider, std::move(data));
}

QCoro::Task<QString> CoreHandlerInterface::updateGeoData(UpdateGeoDataParams params) {
    Json data = commandData(params);
    co_return co_await outcome(ActionMethod::updateGeoData, std::move(data));
}

void CoreHandlerInterface::startLog() {
    sendWithoutWaiting(ActionMethod::startLog);
}

// Returns without waiting for the core, so log lines may still arrive afterwards.
void CoreHandlerInterface::stopLog() {
    sendWithoutWaiting(ActionMethod::stopLog);
}

QCoro::Task<bool> CoreHandlerInterface::startListener() {
    co_return co_await flag(ActionMethod::startListener, Json());
}

QCoro::Task<bool> CoreHandlerInterface::stopListener() {
    co_return co_await flag(ActionMethod::stopListener, Json());
}

// Three results: true or false as the core answered, and none for silence, which `flag` would have
// folded into false. A reply that is not a boolean still throws.
QCoro::Task<std::optional<bool>> CoreHandlerInterface::stopListener(std::chrono::milliseconds limit) {
    const std::optional<ActionResult> reply =
        co_await call(ActionMethod::stopListener, Json(), CoreReplyKind::boolean, limit);
    if (!reply)
        co_return std::nullopt;
    co_return reply->data.get<bool>();
}

QCoro::Task<QString> CoreHandlerInterface::getMemory() {
    co_return co_await text(ActionMethod::getMemory, Json());
}

QCoro::Task<QString> CoreHandlerInterface::setupConfig(SetupParams params) {
    // `params` is held by value in the coroutine's frame, so the caller's object may go away while
    // the command waits.
    Json data = commandData(params);
    co_return co_await outcome(ActionMethod::setupConfig, std::move(data));
}

QCoro::Task<QString> CoreHandlerInterface::deleteFile(QString path) {
    Json data = path.toStdString();
    co_return co_await text(ActionMethod::deleteFile, std::move(data));
}

} // namespace velyn

#include "moc_core_handler_interface.cpp"
