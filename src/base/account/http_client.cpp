#include "account/http_client.h"

#include "account/http_overrides.h"
#include "common/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <QUrlQuery>

#include <QCoreApplication>

#include <coroutine>
#include <utility>

namespace velyn {

// ---- Headers ---------------------------------------------------------------------------------------------

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries)
    : m_entries(entries) {}

std::optional<QByteArray> HttpHeaders::value(QByteArrayView name) const {
    std::optional<QByteArray> joined;
    for (const auto& [key, value] : m_entries) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        joined = joined ? *joined + ", " + value : value;
    }
    return joined;
}

QString HttpHeaders::text(QByteArrayView name) const {
    return QString::fromUtf8(value(name).value_or(QByteArray()));
}

void HttpHeaders::set(const QByteArray& name, const QByteArray& value) {
    remove(name);
    m_entries.append({name, value});
}

void HttpHeaders::remove(QByteArrayView name) {
    m_entries.removeIf(
        [name](const Entry& entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

void HttpHeaders::append(const QByteArray& name, const QByteArray& value) {
    m_entries.append({name, value});
}

// ---- Cancellation ----------------------------------------------------------------------------------------

class CancelToken::Signal {
public:
    bool cancelled = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

CancelToken::CancelToken()
    : m_signal(std::make_shared<Signal>()) {}

void CancelToken::cancel() {
    if (m_signal->cancelled)
        return;
    m_signal->cancelled = true;
    const auto waiting = std::exchange(m_signal->waiting, {});
    for (const auto& [context, onCancel] : waiting) {
        if (context)
            onCancel();
    }
}

bool CancelToken::isCancelled() const {
    return m_signal->cancelled;
}

void CancelToken::whenCancelled(QObject* context, std::function<void()> onCancel) const {
    if (m_signal->cancelled) {
        onCancel();
        return;
    }
    std::erase_if(m_signal->waiting, [](const auto& entry) { return entry.first.isNull(); });
    m_signal->waiting.emplace_back(QPointer<QObject>(context), std::move(onCancel));
}

// ---- Requests and responses ------------------------------------------------------------------------------

namespace {

bool isAbsoluteAddress(const QString& text) {
    const QUrl url(text);
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

bool isJsonContentType(const QString& contentType) {
    return contentType.contains(QLatin1String("json"), Qt::CaseInsensitive);
}

} // namespace

QString HttpRequest::addressWithoutQuery() const {
    if (isAbsoluteAddress(path) || baseUrl.isEmpty())
        return path;
    if (path.isEmpty())
        return baseUrl;
    if (baseUrl.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
        return baseUrl + path.mid(1);
    if (!baseUrl.endsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('/')))
        return baseUrl + QLatin1Char('/') + path;
    return baseUrl + path;
}

QUrl HttpRequest::url() const {
    QUrl url(addressWithoutQuery());
    if (!query.isEmpty()) {
        QUrlQuery merged(url);
        for (const auto& [key, value] : query)
            merged.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                                QString::fromLatin1(QUrl::toPercentEncoding(value)));
        url.setQuery(merged);
    }
    return url;
}

Json HttpResponse::decodedData() const {
    if (!data.is_string())
        return data;
    try {
        return parseJson(fromStd(data.get_ref<const std::string&>()));
    } catch (const JsonReadError&) {
        return data;
    }
}

// ---- Failures --------------------------------------------------------------------------------------------

QString httpFailureKindText(HttpFailureKind kind) {
    switch (kind) {
    case HttpFailureKind::connectionTimeout:
        return QStringLiteral("connection timeout");
    case HttpFailureKind::sendTimeout:
        return QStringLiteral("send timeout");
    case HttpFailureKind::receiveTimeout:
        return QStringLiteral("receive timeout");
    case HttpFailureKind::badCertificate:
        return QStringLiteral("bad certificate");
    case HttpFailureKind::badResponse:
        return QStringLiteral("bad response");
    case HttpFailureKind::cancel:
        return QStringLiteral("request cancelled");
    case HttpFailureKind::connectionError:
        return QStringLiteral("connection error");
    case HttpFailureKind::tooSlow:
        return QStringLiteral("too slow");
    case HttpFailureKind::tooLarge:
        return QStringLiteral("response too large");
    case HttpFailureKind::unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

namespace {

std::string exceptionText(HttpFailureKind kind, const QString& message, const QString& underlying) {
    QString text =
        QStringLiteral("HttpException [") + httpFailureKindText(kind) + QStringLiteral("]: ") + message;
    if (!underlying.isEmpty() && underlying != message)
        text += QStringLiteral("\nError: ") + underlying;
    return text.toStdString();
}

} // namespace

HttpException::HttpException(HttpFailureKind kind, HttpRequest request, QString message, QString underlying,
                             std::optional<HttpResponse> response)
    : std::runtime_error(exceptionText(kind, message, underlying))
    , m_kind(kind)
    , m_request(std::move(request))
    , m_message(std::move(message))
    , m_underlying(std::move(underlying))
    , m_response(std::move(response)) {}

// ---- Interceptors ----------------------------------------------------------------------------------------

QCoro::Task<void> HttpInterceptor::onRequest(HttpRequest&) {
    co_return;
}

QCoro::Task<HttpResponse> HttpInterceptor::onResponse(HttpResponse response) {
    co_return response;
}

QCoro::Task<std::optional<HttpResponse>> HttpInterceptor::onError(HttpException&, HttpRequest&) {
    co_return std::nullopt;
}

// ---- One reply's time limits -----------------------------------------------------------------------------

namespace {

// How much of a body Qt's network thread reads ahead of the program. Unlimited, that thread reads for as
// long as the socket has data: a server that sends faster than it is read (an endless body on a fast
// link) keeps it in that loop, so neither the abort of a cut-off reply nor any other request of the client
// reaches it, and the next request never connects. With a limit, the thread reads a piece, hands it over
// and goes back to its events until the program has taken the piece (see ReplyBody).
constexpr qint64 readAheadBytes = 256 * 1024;

// The body as it arrives, taken out of the reply at every piece, so that the reply's read buffer has room
// again and the network thread goes on reading.
class ReplyBody {
public:
    // Takes what has arrived; yields the size of the body so far.
    qint64 take(QNetworkReply& reply) {
        m_bytes += reply.readAll();
        return m_bytes.size();
    }
    QByteArray takeRest(QNetworkReply& reply) {
        take(reply);
        return std::exchange(m_bytes, {});
    }

private:
    QByteArray m_bytes;
};

// Watches one reply through its phases (connecting, sending the body, receiving) and aborts it when the
// phase's limit passes, when the whole request outlasts its overall limit, or when the body grows past the
// size limit. The overall limit is measured on the program's clock at every piece that arrives (so a
// trickle is caught however steady it is) and by a timer for a reply that goes quiet; the size at every
// piece, and against the declared length as soon as the head is in.
class ReplyWatch {
public:
    ReplyWatch(QNetworkReply* reply, const HttpClientOptions& options, bool hasBody, ReplyBody& body)
        : m_reply(reply)
        , m_body(body)
        , m_options(options)
        , m_hasBody(hasBody)
        , m_startedAt(Clock::instance().nowMillis()) {
        // Every connection has the timer as its context, so the reply, which lives on until its deferred
        // deletion, reaches nothing of a watch that is gone.
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { expire(); });
        m_overall.setSingleShot(true);
        QObject::connect(&m_overall, &QTimer::timeout, &m_timer, [this] { give(HttpFailureKind::tooSlow); });
        if (m_options.totalTimeout.count() > 0)
            m_overall.start(m_options.totalTimeout);
        QObject::connect(reply, &QNetworkReply::encrypted, &m_timer, [this] { connected(); });
        QObject::connect(reply, &QNetworkReply::uploadProgress, &m_timer, [this](qint64 sent, qint64 total) {
            if (m_phase == Phase::connecting)
                connected();
            if (m_phase != Phase::sending)
                return;
            if (total > 0 && sent >= total)
                enter(Phase::receiving);
            else if (sent > 0)
                arm();
        });
        QObject::connect(reply, &QNetworkReply::requestSent, &m_timer, [this] { enter(Phase::receiving); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_timer, [this] {
            receivedSomething();
            checkDeclaredLength();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, &m_timer, [this] {
            receivedSomething();
            checkBody(m_body.take(*m_reply));
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, &m_timer, [this](qint64 received, qint64) {
            receivedSomething();
            checkBody(received);
        });
        QObject::connect(reply, &QNetworkReply::sslErrors, &m_timer,
                         [this](const QList<QSslError>& errors) { m_sslErrors += errors; });
        enter(Phase::connecting);
    }

    ReplyWatch(const ReplyWatch&) = delete;
    ReplyWatch& operator=(const ReplyWatch&) = delete;

    std::optional<HttpFailureKind> abortReason() const { return m_abortReason; }
    const QList<QSslError>& sslErrors() const { return m_sslErrors; }

    QString abortMessage() const {
        if (m_abortReason == HttpFailureKind::tooSlow)
            return QStringLiteral("Too slow: the request did not complete within %1 ms")
                .arg(m_options.totalTimeout.count());
        if (m_abortReason == HttpFailureKind::tooLarge)
            return QStringLiteral("Response too large: the body is over the limit of %1 bytes")
                .arg(m_options.maxBodyBytes);
        // The phase whose limit ran out: the abort brings the reply's last signals, which move the phase on.
        const qint64 limitMs = limitOf(m_abortPhase).count();
        switch (m_abortPhase) {
        case Phase::connecting:
            return QStringLiteral("Connection timeout: no connection within %1 ms").arg(limitMs);
        case Phase::sending:
            return QStringLiteral("Send timeout: the request was not sent within %1 ms").arg(limitMs);
        case Phase::receiving:
            return QStringLiteral("Receive timeout: nothing received for %1 ms").arg(limitMs);
        }
        return {};
    }

private:
    enum class Phase { connecting, sending, receiving };

    void connected() {
        if (m_phase == Phase::connecting)
            enter(m_hasBody ? Phase::sending : Phase::receiving);
    }

    void receivedSomething() {
        if (m_phase != Phase::receiving)
            enter(Phase::receiving);
        else
            arm();
        const qint64 elapsed = Clock::instance().nowMillis() - m_startedAt;
        if (m_options.totalTimeout.count() > 0 && elapsed > m_options.totalTimeout.count())
            give(HttpFailureKind::tooSlow);
    }

    void checkDeclaredLength() {
        const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid())
            checkBody(declared.toLongLong());
    }

    void checkBody(qint64 bytes) {
        if (m_options.maxBodyBytes > 0 && bytes > m_options.maxBodyBytes)
            give(HttpFailureKind::tooLarge);
    }

    void enter(Phase phase) {
        m_phase = phase;
        arm();
    }

    std::chrono::milliseconds limit() const { return limitOf(m_phase); }

    std::chrono::milliseconds limitOf(Phase phase) const {
        switch (phase) {
        case Phase::connecting:
            return m_options.connectTimeout;
        case Phase::sending:
            return m_options.sendTimeout;
        case Phase::receiving:
            return m_options.receiveTimeout;
        }
        return {};
    }

    void arm() {
        if (m_abortReason)
            return;
        if (limit().count() > 0)
            m_timer.start(limit());
        else
            m_timer.stop();
    }

    void expire() {
        switch (m_phase) {
        case Phase::connecting:
            give(HttpFailureKind::connectionTimeout);
            break;
        case Phase::sending:
            give(HttpFailureKind::sendTimeout);
            break;
        case Phase::receiving:
            give(HttpFailureKind::receiveTimeout);
            break;
        }
    }

    // The first reason wins; the reply is aborted once. A body over its size limit is aborted at once, so
    // that nothing more piles up behind it; that is safe inside the reply's signals, since its finish only
    // queues the waiting coroutine's resumption.
    void give(HttpFailureKind reason) {
        if (m_abortReason)
            return;
        m_abortReason = reason;
        m_abortPhase = m_phase;
        m_timer.stop();
        m_overall.stop();
        if (reason == HttpFailureKind::tooLarge)
            m_reply->abort();
        else
            QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    QNetworkReply* m_reply;
    ReplyBody& m_body;
    const HttpClientOptions& m_options;
    bool m_hasBody;
    qint64 m_startedAt;
    Phase m_phase = Phase::connecting;
    Phase m_abortPhase = Phase::connecting; // the phase when the reply was given up
    QTimer m_timer;
    QTimer m_overall;
    std::optional<HttpFailureKind> m_abortReason;
    QList<QSslError> m_sslErrors;
};

// Waits for a reply to finish. The waiting coroutine is resumed once, from the event loop, never inside
// the reply's own signal: it goes on to delete the reply and its watch, which must not happen while the
// reply is still emitting.
struct ReplyFinished {
    QNetworkReply* reply;

    bool await_ready() const { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiter) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(reply, &QNetworkReply::finished, reply, [waiter, connection] {
            QObject::disconnect(*connection);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const {}
};

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// Transport errors that end a request without an answer; the others come with a status and are answers.
bool endsWithoutAnswer(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

HttpFailureKind kindOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return HttpFailureKind::connectionError;
    case QNetworkReply::TimeoutError:
        return HttpFailureKind::receiveTimeout;
    case QNetworkReply::OperationCanceledError:
        return HttpFailureKind::cancel;
    default:
        return HttpFailureKind::unknown;
    }
}

// Words that say what happened, in the terms the user-message mapping and the failover look for.
QString transportMessage(QNetworkReply::NetworkError error, const QUrl& url, bool gotHead,
                         const QString& qtText) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return gotHead ? QStringLiteral("Connection closed while receiving data")
                       : QStringLiteral("Connection closed before response was received");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Failed host lookup: ") + url.host();
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("The request was cancelled");
    default:
        return qtText;
    }
}

Json decodeBody(const QByteArray& body, ResponseType type, const QString& contentType) {
    if (type == ResponseType::bytes || body.isEmpty())
        return nullptr;
    const std::string text = body.toStdString();
    if (type == ResponseType::json && isJsonContentType(contentType)) {
        try {
            return parseJson(std::string_view(text));
        } catch (const JsonReadError&) {
            // A server that mislabels its body: keep the text, as for any other text reply.
        }
    }
    return text;
}

} // namespace

// ---- The client ------------------------------------------------------------------------------------------

std::shared_ptr<HttpClient> HttpClient::create(HttpClientOptions options) {
    return std::shared_ptr<HttpClient>(new HttpClient(std::move(options)));
}

HttpClient::HttpClient(HttpClientOptions options)
    : m_options(std::move(options))
    , m_network(std::make_unique<QNetworkAccessManager>())
    , m_closing(std::make_shared<CancelToken>()) {
    if (!m_options.validateStatus)
        m_options.validateStatus = &HttpClientOptions::acceptSuccess;
    m_network->setProxyFactory(VelynHttpOverrides::newProxyFactory()); // the manager takes ownership
}

HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor) {
    m_interceptors.push_back(std::move(interceptor));
}

HttpRequest HttpClient::newRequest(QByteArray method, QString path) const {
    HttpRequest request;
    request.method = std::move(method);
    request.baseUrl = m_options.baseUrl;
    request.path = std::move(path);
    return request;
}

void HttpClient::close() {
    const auto closing = std::exchange(m_closing, std::make_shared<CancelToken>());
    closing->cancel();
}

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequest request) {
    const auto self = shared_from_this(); // running requests keep the client
    const auto interceptors = m_interceptors;
    for (const auto& interceptor : interceptors)
        co_await interceptor->onRequest(request);

    std::optional<HttpResponse> response;
    std::optional<HttpException> failure;
    try {
        response = co_await transport(request);
    } catch (const HttpException& error) {
        failure = error;
    }

    if (response) {
        for (const auto& interceptor : interceptors)
            response = co_await interceptor->onResponse(std::move(*response));
        co_return std::move(*response);
    }
    for (const auto& interceptor : interceptors) {
        if (auto resolved = co_await interceptor->onError(*failure, request))
            co_return std::move(*resolved);
    }
    throw *failure;
}

QCoro::Task<HttpResponse> HttpClient::transport(HttpRequest request) {
    const auto self = shared_from_this();
    const QUrl url = request.url();
    if (!url.isValid() || url.host().isEmpty())
        throw HttpException(HttpFailureKind::unknown, request, QStringLiteral("Invalid address"));
    // Qt would also read local files and other schemes; this client speaks HTTP only.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        throw HttpException(HttpFailureKind::unknown, request,
                            QStringLiteral("Unsupported address scheme \"%1\"").arg(url.scheme()));

    QNetworkRequest networkRequest(url);
    HttpHeaders headers = m_options.headers;
    for (const auto& [name, value] : request.headers.entries())
        headers.set(name, value);
    for (const auto& [name, value] : headers.entries())
        networkRequest.setRawHeader(name, value);

    const CancelToken closing = *m_closing;
    if (request.cancelToken && request.cancelToken->isCancelled())
        throw HttpException(HttpFailureKind::cancel, request, QStringLiteral("The request was cancelled"));

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        request.body ? m_network->sendCustomRequest(networkRequest, request.method, *request.body)
                     : m_network->sendCustomRequest(networkRequest, request.method));
    reply->setReadBufferSize(readAheadBytes);
    ReplyBody body;
    ReplyWatch watch(reply.get(), m_options, request.body && !request.body->isEmpty(), body);
    // Shared: the reply outlives this frame until its deferred deletion, and a cancel may come meanwhile.
    const auto cancelled = std::make_shared<bool>(false);
    const auto abortQueued = [cancelled, raw = QPointer<QNetworkReply>(reply.get())] {
        *cancelled = true;
        if (raw)
            QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    closing.whenCancelled(reply.get(), abortQueued);
    if (request.cancelToken)
        request.cancelToken->whenCancelled(reply.get(), abortQueued);

    co_await ReplyFinished{reply.get()};

    if (const auto reason = watch.abortReason())
        throw HttpException(*reason, request, watch.abortMessage());
    if (*cancelled)
        throw HttpException(HttpFailureKind::cancel, request, QStringLiteral("The request was cancelled"));

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::NoError || (status.isValid() && !endsWithoutAnswer(error))) {
        HttpResponse response;
        response.request = request;
        response.status = status.isValid() ? status.toInt() : 0;
        for (const auto& [name, value] : reply->rawHeaderPairs())
            response.headers.append(name, value);
        response.body = body.takeRest(*reply);
        response.data =
            decodeBody(response.body, request.responseType, response.headers.text("content-type"));
        if (!m_options.validateStatus(response.status)) {
            const QString message = QStringLiteral("bad response, status code of %1").arg(response.status);
            throw HttpException(HttpFailureKind::badResponse, request, message, {}, std::move(response));
        }
        co_return response;
    }

    if (error == QNetworkReply::SslHandshakeFailedError && !watch.sslErrors().isEmpty()) {
        QStringList reasons;
        for (const QSslError& sslError : watch.sslErrors())
            reasons << sslError.errorString();
        throw HttpException(HttpFailureKind::badCertificate, request,
                            QStringLiteral("The server's certificate was not accepted"),
                            reasons.join(QStringLiteral("; ")));
    }
    if (error == QNetworkReply::ProxyNotFoundError) {
        // The proxy rule could not be read; say why.
        throw HttpException(HttpFailureKind::unknown, request,
                            QStringLiteral("No proxy decision for the request"),
                            VelynHttpOverrides::lastRuleFailure());
    }
    const QString message = transportMessage(error, url, status.isValid(), reply->errorString());
    throw HttpException(kindOf(error), request, message, reply->errorString());
}

} // namespace velyn
