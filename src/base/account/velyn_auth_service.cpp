/*
 * Holds the account session and makes the calls that need it. The session enters through restore
 * at start or applySession after a sign-in and leaves through logout; each path sets the user and
 * the status, and the listeners are then told from the event loop. Backend calls are described as
 * a small value, sent through the endpoint resolver and turned into data or a typed exception by
 * status. Fetching the subscription first refreshes the client information, which supplies the
 * address. Member coroutines watch the service's lifetime and check it after an await before they
 * touch members again.
 */
#include "account/velyn_auth_service.h"

#include "account/account_wiring.h"
#include "account/client_identity.h"
#include "account/endpoints.h"
#include "account/idle_services.h"
#include "account/polling_service.h"
#include "account/web_links.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "common/print.h"
#include "state/account_providers.h"
#include "storage/credential_store.h"
#include "storage/preferences.h"

#include <QCoreApplication>

namespace velyn {

namespace {

const QString kNetworkFailure = QStringLiteral("网络连接失败，请检查网络后重试");
const QString kSignInFirst = QStringLiteral("请先登录");
const QString kSessionInvalid = QStringLiteral("登录已失效，请重新登录");

// A text is decoded as JSON when it is JSON and kept as text otherwise.
Json decodedOrText(const HttpResponse& response) {
    return response.decodedData();
}

// A text must be JSON here: a failure to decode it reaches the caller.
Json decodedStrictly(const HttpResponse& response) {
    // A body still held as text is parsed here, and a parse error propagates; data already decoded
    // is returned as it is.
    if (response.data.is_string())
        return parseJson(fromStd(response.data.get_ref<const std::string&>()));
    return response.data;
}

// Returns its own argument by reference, so a caller that passes a temporary must copy the result
// in the same statement, as the callers here do.
const Json& requireObject(const Json& data) {
    if (!data.is_object())
        throw JsonReadError(JsonReadError::Kind::WrongType, {},
                            std::string("expected an object, got ") + data.type_name());
    return data;
}

QString serverError(int status) {
    return QStringLiteral("服务器错误 ") + QString::number(status);
}

// One call of the client's API.
struct ApiCall {
    QByteArray method;
    QString path;             // below "/api/client"
    QByteArray authorization; // empty for the sign-in, which names no platform either
    // When absent, the request has neither a body nor a Content-Type header.
    std::optional<QByteArray> jsonBody;
};

// The first answer of the endpoints, or nothing with the failure of the last try.
struct ApiAnswer {
    // Set for an error status as well, since newClient accepts every status; it stays empty only
    // when the attempts ended in an exception.
    std::optional<HttpResponse> response;
    std::exception_ptr failure;
};

// Hands a failure back as a value instead of throwing it, so that each caller can check its
// lifetime first and then choose its own exception type.
QCoro::Task<ApiAnswer> sendWithFailover(EndpointResolver& resolver, std::shared_ptr<HttpClient> client,
                                        ApiCall call) {
    // Captures copies and moves nothing out of them, because the resolver may call it again for
    // another origin and needs the same request there.
    const auto attempt = [client, call](QString origin) {
        HttpRequest request =
            client->newRequest(call.method, origin + QStringLiteral("/api/client") + call.path);
        if (!call.authorization.isEmpty()) {
            request.query = {{QStringLiteral("platform"), QString::fromLatin1(clientPlatform)}};
            request.headers.set("Authorization", call.authorization);
        }
        if (call.jsonBody) {
            request.headers.set("Content-Type", "application/json");
            request.body = call.jsonBody;
        }
        return client->fetch(request);
    };
    ApiAnswer answer;
    try {
        answer.response = co_await resolver.runWithFailover(attempt);
    } catch (...) {
        answer.failure = std::current_exception();
    }
    co_return answer;
}

} // namespace

// Encoding keeps a number with reserved characters within one path segment: "A/1" becomes
// "/order/A%2F1".
QString orderPath(const QString& orderNumber) {
    return QStringLiteral("/order/") + QString::fromLatin1(QUrl::toPercentEncoding(orderNumber));
}

// The listener list lives behind a shared_ptr so that subscriptions and queued deliveries can hold
// weak references to it and do nothing once the service is gone.
VelynAuthService::VelynAuthService(Parts parts)
    : m_parts(std::move(parts))
    , m_listeners(std::make_shared<std::vector<std::pair<quint64, StatusListener>>>()) {
    if (!m_parts.userAgent)
        m_parts.userAgent = [] { return clientUserAgent(); };
}

VelynAuthService::~VelynAuthService() = default;

VelynAuthService& VelynAuthService::instance() {
    static VelynAuthService service(Parts{EndpointResolver::instance(), clientIdentity(),
                                          ApiClient::instance(), PollingService::instance(),
                                          clientInfoNotifier(), credentialStore(), accountPreferences()});
    return service;
}

QCoro::Task<void> initAuthService() {
    co_await VelynAuthService::instance().init();
}

Subscription VelynAuthService::listen(StatusListener listener) {
    // Keys are never reused, so ending a subscription removes its own entry even after others have
    // come and gone.
    const quint64 key = ++m_nextListener;
    m_listeners->emplace_back(key, std::move(listener));
    std::weak_ptr<std::vector<std::pair<quint64, StatusListener>>> weak = m_listeners;
    return Subscription([weak, key] {
        if (const auto listeners = weak.lock())
            std::erase_if(*listeners, [key](const auto& entry) { return entry.first == key; });
    });
}

void VelynAuthService::broadcast() {
    // Status and keys are captured now. A sign-in followed at once by a sign-out is delivered as
    // two events with their own values, and a listener added between sending and delivery does not
    // hear the earlier one.
    const AuthStatus status = m_status;
    std::weak_ptr<std::vector<std::pair<quint64, StatusListener>>> weak = m_listeners;
    std::vector<quint64> keys;
    for (const auto& [key, listener] : *m_listeners)
        keys.push_back(key);
    // Delivered from the event loop, in the order sent, to those still listening then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak, keys, status] {
            const auto listeners = weak.lock();
            if (!listeners)
                return;
            // Each key is searched for afresh because a listener may add or remove listeners while
            // it runs, which would invalidate an iterator kept across the calls.
            for (const quint64 key : keys) {
                const auto it = std::find_if(listeners->begin(), listeners->end(),
                                             [key](const auto& entry) { return entry.first == key; });
                if (it != listeners->end()) {
                    // A copy, so that a listener that ends its own subscription does not destroy
                    // the function being executed.
                    const StatusListener listener = it->second;
                    listener(status);
                }
            }
        },
        Qt::QueuedConnection);
}

// Requires m_user to be set; the callers test it, and the token, before they build a call.
QByteArray VelynAuthService::bearer() const {
    return "Bearer " + m_user->accessToken.toUtf8();
}

// A new client for each call picks up the user agent as it is at that moment. Accepting every
// status makes a 401 or 403 arrive as a response, so the callers can read the server's message
// from it.
std::shared_ptr<HttpClient> VelynAuthService::newClient(const TransferLimits& limits) const {
    HttpClientOptions options;
    options.connectTimeout = m_parts.timeouts.connect;
    options.sendTimeout = m_parts.timeouts.send;
    options.receiveTimeout = m_parts.timeouts.receive;
    limits.applyTo(options);
    options.validateStatus = &HttpClientOptions::acceptEveryStatus;
    options.headers.set("User-Agent", m_parts.userAgent().toUtf8());
    return HttpClient::create(options);
}

// ---- Start -----------------------------------------------------------------------------------------------

QCoro::Task<void> VelynAuthService::init() {
    const LifetimeWatch alive = m_lifetime.watch();
    if (m_started)
        co_return;
    // Set before the first await, so a second call made during start-up does not run the steps
    // twice. That second caller returns at once, without waiting for the restored session.
    m_started = true;
    co_await m_parts.resolver.init();
    alive.check();
    co_await m_parts.identity.init();
    alive.check();
    if (!m_parts.api.isInitialised())
        m_parts.api.init(*this);
    try {
        co_await restore();
        alive.check();
    } catch (const std::exception& error) {
        // A stored session that cannot be read or moved means starting signed out, not a failed
        // start. Both fields are reset together because restore may have set the user before it
        // failed.
        m_user.reset();
        m_status = AuthStatus::unauthenticated;
        commonPrint().log(QStringLiteral("restoring the session failed: ") + errorText(error),
                          LogLevel::warning);
    }
    // Sent for either outcome, so listeners also learn that there is no session.
    broadcast();
}

QCoro::Task<void> VelynAuthService::restore() {
    const LifetimeWatch alive = m_lifetime.watch();
    StringPreferences* preferences = co_await m_parts.preferences();
    alive.check();
    const QString clientInfoKey = QString::fromLatin1(PreferenceKeys::clientInfo);
    const QString legacyKey = QString::fromLatin1(PreferenceKeys::authUser);
    const QString sessionKey = QString::fromLatin1(kSessionCredentialKey);

    // Without preferences there is neither a cached client information nor an older session to
    // move, and only the credential store counts.
    const std::optional<QString> clientInfoText =
        preferences ? preferences->getString(clientInfoKey) : std::nullopt;
    std::optional<QString> session = co_await m_parts.credentials.read(sessionKey);
    alive.check();
    // The older copy is consulted only when the credential store has nothing, so it cannot replace
    // a newer session.
    if (!session && preferences) {
        // An earlier version kept the session among the preferences, in the clear: move it.
        if (const auto legacy = preferences->getString(legacyKey)) {
            session = legacy;
            // The failure is held back until the clear-text copy has been removed, then thrown on
            // to init, which starts signed out. After a successful move the session continues
            // below like any stored one.
            std::exception_ptr moveFailure;
            try {
                co_await m_parts.credentials.write(sessionKey, *legacy);
                alive.check();
            } catch (...) {
                rethrowIfOwnerGone();
                moveFailure = std::current_exception();
            }
            preferences->remove(legacyKey); // never left in the clear, even when the move failed
            if (moveFailure)
                std::rethrow_exception(moveFailure);
        }
    }

    if (clientInfoText) {
        try {
            const Json document = parseJson(*clientInfoText);
            if (document.is_object())
                m_parts.clientInfo.setState(ClientInfo(document));
        } catch (const std::exception&) {
            // A damaged copy is only a head start; the next fetch replaces it.
        }
    }

    if (!session) {
        m_status = AuthStatus::unauthenticated;
        co_return;
    }
    // Text that is not valid JSON or lacks what AuthUser needs throws from here into init's
    // handler.
    m_user = fromJson<AuthUser>(parseJson(*session));
    // A stored user without a token cannot authorise any call and is treated like no session.
    if (m_user->accessToken.isEmpty()) {
        m_status = AuthStatus::unauthenticated;
        m_user.reset();
        co_return;
    }
    m_status = AuthStatus::authenticated;
    // Detached because start() makes its first poll before it finishes; awaiting it would hold up
    // init for a network answer.
    runDetached(m_parts.polling.start(), QStringLiteral("polling start"));
}

// ---- Sign-in and sign-out --------------------------------------------------------------------------------

QCoro::Task<bool> VelynAuthService::login(QString email, QString password) {
    const LifetimeWatch alive = m_lifetime.watch();
    Json credentials = Json::object();
    credentials["email"] = email.toStdString();
    credentials["password"] = password.toStdString();
    // The empty authorization is what makes sendWithFailover leave out both the Authorization
    // header and the platform parameter.
    ApiCall call{"POST", QStringLiteral("/login"), {}, dumpJson(credentials).toUtf8()};
    const std::shared_ptr<HttpClient> client = newClient(m_parts.timeouts.api);
    const ApiAnswer answer = co_await sendWithFailover(m_parts.resolver, client, std::move(call));
    alive.check();
    if (!answer.response)
        throw UserFacingError(kNetworkFailure);
    const HttpResponse& response = *answer.response;

    // Only 200 is a successful sign-in. Any other status shows the server's message when it sent
    // one and the general text otherwise.
    if (response.status != 200)
        throw UserFacingError(messageOf(response.data, QStringLiteral("登录失败，请稍后重试")));
    const Json data = requireObject(decodedStrictly(response));
    const auto replyEmail = data.find("email");
    // The account name from the reply wins over the one typed in; the typed one serves when the
    // reply has none or it is not a string.
    const QString account =
        replyEmail != data.end() && replyEmail->is_string() ? fromJson<QString>(*replyEmail) : email;
    const auto token = data.find("token");
    // Thrown before anything is stored, so a reply without a token leaves an existing session in
    // place.
    if (token == data.end())
        throw JsonReadError(JsonReadError::Kind::MissingRequired, "token", "the reply has no token");
    co_await applySession(fromJson<QString>(*token), account);
    alive.check();
    co_return true;
}

QCoro::Task<void> VelynAuthService::applySession(QString token, QString email) {
    const LifetimeWatch alive = m_lifetime.watch();
    AuthUser user;
    user.email = email;
    // The display name is the part before the first "@": "user@host" has it at index 4 and gives
    // "user". Without one, indexOf yields -1 and the whole text is used.
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    user.displayName = at < 0 ? email : email.left(at);
    user.accessToken = token;
    // Stored first: the state never says "authenticated" for a session that would not survive a restart,
    // and a failed write leaves the previous session as it was.
    co_await m_parts.credentials.write(QString::fromLatin1(kSessionCredentialKey), toJsonText(user));
    alive.check();
    m_user = user;
    m_status = AuthStatus::authenticated;
    broadcast();
    // Harmless when a session is replaced by another: start() does nothing while polling is
    // already started.
    runDetached(m_parts.polling.start(), QStringLiteral("polling start"));
}

QCoro::Task<void> VelynAuthService::logout() {
    const LifetimeWatch alive = m_lifetime.watch();
    // Background work is stopped before the session is taken apart, and the traffic report is
    // flushed while m_user is still set, so code that reads the session during the flush still
    // finds it.
    ProfileRealtimeService::instance().stop();
    SessionCheckService::instance().stop();
    m_parts.polling.stop();
    WarmupService::instance().stop();
    co_await TrafficReportService::instance().flush();
    alive.check();

    // The in-memory state changes before the storage is touched, so the user is signed out for the
    // running program even if a removal below fails.
    m_user.reset();
    m_parts.clientInfo.setState(std::nullopt);
    m_status = AuthStatus::unauthenticated;

    // Every removal is attempted, whatever happened to the one before, so that no copy of the session
    // comes back at the next start.
    const auto logFailure = [](const char* what, std::exception_ptr failure) {
        commonPrint().log(QStringLiteral("sign-out could not remove %1: ").arg(QLatin1String(what)) +
                              errorText(failure),
                          LogLevel::warning);
    };
    std::exception_ptr failure;
    try {
        co_await m_parts.credentials.remove(QString::fromLatin1(kSessionCredentialKey));
        alive.check();
    } catch (...) {
        // The signal that the service was destroyed must leave the coroutine; logged like a
        // storage failure, it would let the code below run on a dead object.
        rethrowIfOwnerGone();
        failure = std::current_exception();
    }
    if (failure)
        logFailure("the stored session", failure);

    StringPreferences* preferences = nullptr;
    try {
        preferences = co_await m_parts.preferences();
        alive.check();
    } catch (...) {
        rethrowIfOwnerGone();
        logFailure("the preferences", std::current_exception());
    }
    // Each key has its own try block, so a failure with the session's old copy does not keep the
    // client information from being removed.
    for (const char* key : {PreferenceKeys::authUser, PreferenceKeys::clientInfo}) {
        // The preferences were not available, which has been logged if it was an error; there is
        // nothing to remove from.
        if (!preferences)
            break;
        try {
            preferences->remove(QString::fromLatin1(key));
        } catch (...) {
            logFailure(key, std::current_exception());
        }
    }
    // Comes after the removals, so a listener that reacts by signing in again does not have its
    // new session deleted by this sign-out.
    broadcast();
}

// ---- Client information and authenticated calls ---------------------------------------------------------

QString VelynAuthService::messageOf(const Json& data, const QString& fallback) {
    Json decoded = data;
    // An error reply may carry its JSON as plain text. The text {"message":"x"} is decoded and
    // gives "x"; an HTML page fails to parse, stays a string and leads to the fallback.
    if (decoded.is_string()) {
        try {
            decoded = parseJson(fromStd(data.get_ref<const std::string&>()));
        } catch (const JsonReadError&) {
        }
    }
    if (decoded.is_object()) {
        const auto message = decoded.find("message");
        // A message of another type, such as a number or null, also gives the fallback.
        if (message != decoded.end() && message->is_string())
            return fromStd(message->get_ref<const std::string&>());
    }
    return fallback;
}

QCoro::Task<ClientInfo> VelynAuthService::fetchClientInfo() {
    const LifetimeWatch alive = m_lifetime.watch();
    // Fails before any client is created, so no request goes out without a token.
    if (!m_user || m_user->accessToken.isEmpty())
        throw SubscriptionException(SubscriptionErrorCode::unauthorized, kSignInFirst);

    ApiCall call{"GET", QStringLiteral("/me"), bearer(), std::nullopt};
    const std::shared_ptr<HttpClient> client = newClient(m_parts.timeouts.api);
    const ApiAnswer answer = co_await sendWithFailover(m_parts.resolver, client, std::move(call));
    alive.check();
    if (!answer.response)
        throw SubscriptionException(SubscriptionErrorCode::network, zhError(answer.failure));
    const HttpResponse& response = *answer.response;

    // A 401 and a 403 get codes of their own; any other status, a 404 as much as a 500, is
    // reported as a network problem with its number. The session itself is not changed here, so
    // signing out after a 401 is left to the caller.
    switch (response.status) {
    case 200: {
        const ClientInfo info(requireObject(decodedStrictly(response)));
        // Published before it is stored: the listeners get the fresh data even when the write
        // fails, which is only logged. The stored copy is what restore publishes at the next
        // start.
        m_parts.clientInfo.setState(info);
        try {
            if (StringPreferences* preferences = co_await m_parts.preferences())
                preferences->setString(QString::fromLatin1(PreferenceKeys::clientInfo),
                                       dumpJson(info.document()));
        } catch (const std::exception& error) {
            commonPrint().log(QStringLiteral("keeping the client information failed: ") + errorText(error),
                              LogLevel::warning);
        }
        co_return info;
    }
    case 401:
        throw SubscriptionException(SubscriptionErrorCode::unauthorized,
                                    messageOf(response.data, kSessionInvalid));
    case 403:
        throw SubscriptionException(SubscriptionErrorCode::banned,
                                    messageOf(response.data, QStringLiteral("该账户已被停用")));
    default:
        throw SubscriptionException(SubscriptionErrorCode::network, serverError(response.status));
    }
}

QCoro::Task<Json> VelynAuthService::clientApi(QByteArray method, QString path, std::optional<Json> body) {
    const LifetimeWatch alive = m_lifetime.watch();
    if (!m_user || m_user->accessToken.isEmpty())
        throw UserFacingError(kSignInFirst);

    // The token is copied into the call now, so a sign-out while the request is running does not
    // alter it for a later origin.
    ApiCall call{std::move(method), std::move(path), bearer(), std::nullopt};
    if (body)
        call.jsonBody = dumpJson(*body).toUtf8();
    const std::shared_ptr<HttpClient> client = newClient(m_parts.timeouts.api);
    const ApiAnswer answer = co_await sendWithFailover(m_parts.resolver, client, std::move(call));
    alive.check();
    if (!answer.response)
        throw UserFacingError(kNetworkFailure);
    const HttpResponse& response = *answer.response;

    // Read leniently because an error reply need not be JSON; strict decoding would replace the
    // server's status with a parse error.
    const Json data = decodedOrText(response);
    const int status = response.status;
    // Any 2xx will do, but the data must be an object. Otherwise a JsonReadError is thrown, not
    // the UserFacingError used for the other failures.
    if (status >= 200 && status <= 299)
        co_return requireObject(data);
    throw UserFacingError(messageOf(data, status == 401 ? kSessionInvalid : serverError(status)));
}

// ---- Subscription ----------------------------------------------------------------------------------------

qint64 VelynAuthService::parseExpire(const QString& header) {
    // For "upload=1; download=2; expire=1700000000" the third piece is trimmed, split at "=" and
    // gives 1700000000. The first well-formed "expire" decides: "expire=abc" yields 0 without
    // looking further, while "expire=1=2" has three parts and is skipped.
    for (const QString& piece : header.split(QLatin1Char(';'))) {
        const QStringList parts = piece.trimmed().split(QLatin1Char('='));
        if (parts.size() != 2 || parts[0].trimmed() != QLatin1String("expire"))
            continue;
        bool ok = false;
        const qint64 value = parts[1].trimmed().toLongLong(&ok);
        return ok ? value : 0;
    }
    return 0;
}

QCoro::Task<std::optional<SubscriptionResponse>> VelynAuthService::fetchSubscription() {
    const LifetimeWatch alive = m_lifetime.watch();
    // No user gives an empty result without an error; a user with an empty token gets the
    // "unauthorized" exception from fetchClientInfo.
    if (!m_user)
        co_return std::nullopt;
    // Fetched anew each time, so the address and the plan's state below are the server's current
    // ones and not the cached copy.
    const ClientInfo info = co_await fetchClientInfo();
    alive.check();

    const std::optional<Json> sub = info.sub();
    if (!sub || !info.active()) {
        // The default-constructed iterator only fills the variable when there is no subscription;
        // the test of sub below comes first and keeps it from being compared.
        const auto enabled = sub ? sub->find("enabled") : Json::const_iterator();
        // An explicit enabled = false means the subscription was switched off and is reported as
        // banned. No subscription, or an inactive one without that flag, is reported as expired.
        if (sub && enabled != sub->end() && enabled->is_boolean() && !enabled->get<bool>())
            throw SubscriptionException(SubscriptionErrorCode::banned, QStringLiteral("订阅已停用"));
        throw SubscriptionException(SubscriptionErrorCode::expired, QStringLiteral("没有有效套餐"));
    }
    const auto url = sub->find("url");
    if (url == sub->end())
        throw JsonReadError(JsonReadError::Kind::MissingRequired, "sub.url", "no subscription address");
    const QString address = fromJson<QString>(*url);

    std::optional<HttpResponse> response;
    std::exception_ptr failure;
    // The address check stands inside the block, so a refused address is reported as a network
    // failure in the same way as a failed download.
    try {
        checkedWebAddress(
            address); // only http(s): a backend reply must not make the client read anything else
        // The address is complete in itself, so it is fetched directly, without the resolver's
        // origins, and no Authorization header is sent to it. This client has the subscription's
        // transfer limits instead of the API's.
        const auto client = newClient(m_parts.timeouts.subscription);
        HttpRequest request = client->newRequest("GET", address);
        request.responseType = ResponseType::plain;
        request.headers.set("User-Agent", ("clash.meta " + m_parts.userAgent()).toUtf8());
        response = co_await client->fetch(request);
        alive.check();
    } catch (...) {
        rethrowIfOwnerGone();
        failure = std::current_exception();
    }
    if (!response)
        throw SubscriptionException(SubscriptionErrorCode::network, zhError(failure));

    switch (response->status) {
    case 200: {
        qint64 expire = parseExpire(response->headers.text("subscription-userinfo"));
        // parseExpire gives 0 for an absent or unreadable value; that, like a negative one, is
        // replaced by the expiry from the client information.
        if (expire < 1)
            expire = info.expiresAt();
        co_return SubscriptionResponse{QString::fromUtf8(response->body), expire};
    }
    case 403:
        throw SubscriptionException(SubscriptionErrorCode::banned, QStringLiteral("订阅已停用"));
    // Here a 404 means that the link no longer exists, so it asks for a new sign-in instead of a
    // later retry, unlike the statuses below.
    case 404:
        throw SubscriptionException(SubscriptionErrorCode::unauthorized,
                                    QStringLiteral("订阅链接已重置，请重新登录"));
    default:
        throw SubscriptionException(SubscriptionErrorCode::network,
                                    QStringLiteral("订阅暂时不可用（%1），请稍后再试").arg(response->status));
    }
}

} // namespace velyn
