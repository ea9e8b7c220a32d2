/*
 * Sets up the HTTP client for account requests and the interceptors that give it its behaviour. On
 * the way out a request gets the current origin, the user agent and the bearer token; on the way
 * back, statuses 403 and 203 trigger callbacks and a 401 leads to a session refresh and one
 * resend, or to logout. Resends go through the same client and so through the same interceptors
 * again, which is why marks in the request's extras record what was already tried. ApiClient::init
 * must run once before client() is used.
 */
#include "account/api_client.h"

#include "account/auth_service.h"
#include "account/client_identity.h"
#include "common/completer.h"

#include <stdexcept>

namespace velyn {

namespace {

// Points every request at the origin in use and, when an origin cannot be reached, resends the request
// to the same endpoint at the next origin that this request has not tried yet.
class FailoverInterceptor final : public HttpInterceptor {
public:
    FailoverInterceptor(EndpointResolver& resolver, HttpClient& client)
        : m_resolver(resolver)
        , m_client(client) {}

    QCoro::Task<void> onRequest(HttpRequest& request) override {
        // Done for each request, so a change of the current origin takes effect without rebuilding
        // the client.
        request.baseUrl = rewriteOrigin(request.baseUrl, m_resolver.current());
        co_return;
    }

    QCoro::Task<std::optional<HttpResponse>> onError(HttpException& error, HttpRequest& request) override {
        // Another origin is tried only after a connection failure; nullopt lets any other error go
        // on unchanged.
        if (!EndpointResolver::isConnectionError(error))
            co_return std::nullopt;

        // The list travels with the request because a resend that fails enters this method anew.
        // With origins A, B and C, a failure at A stores [A] and tries B; if B fails too, the
        // nested call reads [A], adds B and picks C. With C failing as well, no origin is left and
        // the error goes on.
        QStringList tried = request.extra.value(QString::fromLatin1(kFailoverTriedExtra)).toStringList();
        const QString address = request.addressWithoutQuery();
        const QString failing = originOf(QUrl(address));
        if (!failing.isEmpty() && !tried.contains(failing))
            tried << failing;

        QString next;
        for (const QString& origin : m_resolver.ordered()) {
            if (!tried.contains(origin)) {
                next = origin;
                break;
            }
        }
        if (next.isEmpty())
            co_return std::nullopt;

        HttpRequest resend = request;
        resend.extra.insert(QString::fromLatin1(kFailoverTriedExtra), tried);
        resend.baseUrl = rewriteOrigin(request.baseUrl, next);
        // The path becomes the full address at the new origin. It must not depend on baseUrl,
        // since onRequest rewrites that to the current origin again when the resend goes out.
        resend.path = rewriteOrigin(address, next);
        try {
            HttpResponse response = co_await m_client.fetch(resend);
            m_resolver.markGood(next);
            co_return response;
        } catch (const HttpException& failure) {
            // The caller then sees the failure of the latest attempt, not the one that started
            // this step.
            error = failure;
        } catch (...) {
            // Not the HTTP client's own failure: the one that started this step goes on.
        }
        co_return std::nullopt;
    }

private:
    EndpointResolver& m_resolver;
    HttpClient& m_client;
};

// Sets the headers when a request goes out, not when it is created, so a resend after a refresh
// carries the token that is valid by then. An empty token adds no Authorization header.
class TokenInterceptor final : public HttpInterceptor {
public:
    TokenInterceptor(AuthService& service, ApiClient::UserAgentSource userAgent)
        : m_service(service)
        , m_userAgent(std::move(userAgent)) {}

    QCoro::Task<void> onRequest(HttpRequest& request) override {
        request.headers.set("User-Agent", m_userAgent().toUtf8());
        const auto user = m_service.user();
        if (user && !user->accessToken.isEmpty())
            request.headers.set("Authorization", "Bearer " + user->accessToken.toUtf8());
        co_return;
    }

private:
    AuthService& m_service;
    ApiClient::UserAgentSource m_userAgent;
};

// The callbacks are read from m_api on each response, so they can be set or replaced after init.
// The response itself goes on unchanged, and a 203 signals expiry although it lies in the success
// range.
class BannedExpiredInterceptor final : public HttpInterceptor {
public:
    explicit BannedExpiredInterceptor(ApiClient& api)
        : m_api(api) {}

    QCoro::Task<HttpResponse> onResponse(HttpResponse response) override {
        if (response.status == 403 && m_api.onBanned)
            m_api.onBanned();
        if (response.status == 203 && m_api.onExpired)
            m_api.onExpired();
        co_return response;
    }

private:
    ApiClient& m_api;
};

// A 401 ends the session when the server says it expired, or when the resent request is refused again;
// any other 401 is resent once with the current token.
class UnauthorizedInterceptor final : public HttpInterceptor {
public:
    UnauthorizedInterceptor(AuthService& service, HttpClient& client)
        : m_service(service)
        , m_client(client) {}

    QCoro::Task<HttpResponse> onResponse(HttpResponse response) override {
        if (response.status != 401)
            co_return response;

        const Json data = response.decodedData();
        // The body may be something other than an object, so its type and the key are tested
        // before the code is read.
        const bool sessionExpired =
            data.is_object() && data.contains("code") && data["code"] == "SESSION_EXPIRED";
        // The retry mark limits a request to one resend: a second 401 ends here, inside the nested
        // fetch, and does not start another refresh.
        if (sessionExpired || response.request.extra.value(QString::fromLatin1(kIsRetryExtra)).toBool()) {
            co_await m_service.logout();
            co_return response;
        }

        // A handler cannot contain co_await, so a failure leaves the try block and reaches the
        // logout after it.
        try {
            co_await ensureRefreshed();
            // Read after the refresh, since the token that the rejected request carried may have
            // been replaced meanwhile.
            const auto user = m_service.user();
            const QString token = user ? user->accessToken : QString();
            if (!token.isEmpty()) {
                HttpRequest resend = response.request;
                resend.headers.set("Authorization", "Bearer " + token.toUtf8());
                resend.extra.insert(QString::fromLatin1(kIsRetryExtra), true);
                co_return co_await m_client.fetch(resend);
            }
        } catch (...) {
            // The refresh or the resend failed: treated like having no token.
        }
        // No token to resend with, or the resend failed: the session is over.
        co_await m_service.logout();
        co_return response;
    }

private:
    // Several 401s at once share one refresh: the first runs it, the others wait for its end.
    QCoro::Task<void> ensureRefreshed() {
        if (m_refreshing) {
            const Completer<void> running = *m_refreshing; // the slot outlives a reset of m_refreshing
            co_await running;
            co_return;
        }
        Completer<void> refresh;
        // There is no suspension between the check above and this assignment, so on one thread two
        // 401s cannot both start a refresh.
        m_refreshing = refresh;
        std::exception_ptr failure;
        try {
            co_await m_service.refreshSession();
        } catch (...) {
            failure = std::current_exception();
        }
        // Cleared before the waiters are released: one of them may run into a new 401 at once, and
        // that has to start a fresh refresh, not wait on this finished one.
        m_refreshing.reset();
        if (failure) {
            // The waiters get the same failure as the first caller, so each of them takes its own
            // path to logout.
            refresh.completeError(failure);
            std::rethrow_exception(failure);
        }
        refresh.complete();
    }

    AuthService& m_service;
    HttpClient& m_client;
    std::optional<Completer<void>> m_refreshing;
};

} // namespace

// An empty userAgent falls back to clientUserAgent.
ApiClient::ApiClient(EndpointResolver& resolver, AccountTimeouts timeouts, UserAgentSource userAgent)
    : m_resolver(resolver)
    , m_timeouts(timeouts)
    , m_userAgent(userAgent ? std::move(userAgent) : UserAgentSource(&clientUserAgent)) {}

ApiClient::~ApiClient() = default;

void ApiClient::init(AuthService& service) {
    if (m_client)
        throw std::logic_error("ApiClient.init called twice");
    HttpClientOptions options;
    // The origin is just a starting value, as FailoverInterceptor sets it again for each request.
    options.baseUrl = m_resolver.current() + QStringLiteral("/api/client");
    options.connectTimeout = m_timeouts.connect;
    options.sendTimeout = m_timeouts.send;
    options.receiveTimeout = m_timeouts.receive;
    m_timeouts.api.applyTo(options);
    // With every status accepted, a 401 or 403 arrives as a response and reaches the onResponse
    // steps below; as an exception it would bypass them.
    options.validateStatus = &HttpClientOptions::acceptEveryStatus;
    auto client = HttpClient::create(options);
    // The interceptors get the client by plain reference because the client holds them; a shared
    // pointer back to it would form a cycle and keep both alive.
    client->addInterceptor(std::make_shared<FailoverInterceptor>(m_resolver, *client));
    client->addInterceptor(std::make_shared<TokenInterceptor>(service, m_userAgent));
    client->addInterceptor(std::make_shared<BannedExpiredInterceptor>(*this));
    client->addInterceptor(std::make_shared<UnauthorizedInterceptor>(service, *client));
    // Assigned last, so client() keeps throwing until the interceptors are in place, and a failed
    // setup leaves init free to be called again.
    m_client = std::move(client);
}

const std::shared_ptr<HttpClient>& ApiClient::client() const {
    if (!m_client)
        throw std::logic_error("ApiClient used before init");
    return m_client;
}

} // namespace velyn
