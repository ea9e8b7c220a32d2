#pragma once

#include "common/json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QNetworkAccessManager;

namespace velyn {

// Header lists keep their order and compare names without regard to case, as HTTP does.
class HttpHeaders {
public:
    using Entry = QPair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    // The value under `name`; several values of the same name are joined with ", ".
    std::optional<QByteArray> value(QByteArrayView name) const;
    QString text(QByteArrayView name) const; // the value as UTF-8 text, empty when absent
    bool contains(QByteArrayView name) const { return value(name).has_value(); }

    // Replaces every value under `name`.
    void set(const QByteArray& name, const QByteArray& value);
    void remove(QByteArrayView name);
    void append(const QByteArray& name, const QByteArray& value);

    const QList<Entry>& entries() const { return m_entries; }
    friend bool operator==(const HttpHeaders&, const HttpHeaders&) = default;

private:
    QList<Entry> m_entries;
};

// How a reply's body becomes its `data`.
enum class ResponseType {
    json,  // decoded as JSON when the server calls it JSON, else kept as text
    plain, // always text
    bytes, // raw bytes only; `data` stays null
};

// One-shot cancellation shared by everyone holding a copy. Cancelling aborts every request sent with it.
class CancelToken {
public:
    CancelToken();

    void cancel();
    bool isCancelled() const;

    // Runs `onCancel` once when the token is cancelled (at once when it already is), for as long as
    // `context` lives.
    void whenCancelled(QObject* context, std::function<void()> onCancel) const;

private:
    class Signal;
    std::shared_ptr<Signal> m_signal;
};

// A request as it travels through the interceptors. `path` is either relative to `baseUrl` (joined as
// text) or a complete address of its own.
struct HttpRequest {
    QByteArray method = "GET";
    QString baseUrl;
    QString path;
    QList<QPair<QString, QString>> query;
    HttpHeaders headers;
    std::optional<QByteArray> body;
    ResponseType responseType = ResponseType::json;
    // Values that travel with the request through the interceptors and are never sent.
    QVariantMap extra;
    std::optional<CancelToken> cancelToken;

    // The address without the query: the path itself when absolute, else base address and path joined.
    QString addressWithoutQuery() const;
    // The address the request goes to, query included.
    QUrl url() const;
};

struct HttpResponse {
    HttpRequest request;
    // 0 when the reply carried no status.
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    // The decoded body (see ResponseType): a JSON value, a JSON text, or null when there is no body.
    Json data;

    // `data` with a text decoded as JSON when it is JSON, and kept as text otherwise.
    Json decodedData() const;
};

// The HTTP client's failure kinds. Endpoint failover decides by them whether an origin was unreachable.
enum class HttpFailureKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse, // a status that the client does not accept
    cancel,
    connectionError,
    // The whole request took longer than its overall limit, however steadily pieces of it arrived.
    tooSlow,
    // The body is larger than the client accepts for its kind of request.
    tooLarge,
    unknown,
};

QString httpFailureKindText(HttpFailureKind kind);

// The one failure of the HTTP client. Transport errors are mapped to a kind once, here; the text form
// ("HttpException [connection error]: Connection refused") is what the user-message mapping reads.
class HttpException : public std::runtime_error {
public:
    HttpException(HttpFailureKind kind, HttpRequest request, QString message, QString underlying = {},
                  std::optional<HttpResponse> response = std::nullopt);

    HttpFailureKind kind() const { return m_kind; }
    const HttpRequest& request() const { return m_request; }
    // What the client says about the failure.
    const QString& message() const { return m_message; }
    // The text of the error underneath (a transport or certificate error), when there is one.
    const QString& underlying() const { return m_underlying; }
    // The rejected response of a bad-response failure.
    const std::optional<HttpResponse>& response() const { return m_response; }

    QString text() const { return QString::fromUtf8(what()); }

private:
    HttpFailureKind m_kind;
    HttpRequest m_request;
    QString m_message;
    QString m_underlying;
    std::optional<HttpResponse> m_response;
};

class HttpClient;

// A stage that every request of one client passes: request hooks run in the order the interceptors were
// added before sending, response hooks in the same order on every accepted response, error hooks on every
// failure. A hook that does nothing passes its input on.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;

    virtual QCoro::Task<void> onRequest(HttpRequest& request);
    virtual QCoro::Task<HttpResponse> onResponse(HttpResponse response);
    // Yields a response to resolve the failed request with it; otherwise passes `error` on (a hook may
    // replace it).
    virtual QCoro::Task<std::optional<HttpResponse>> onError(HttpException& error, HttpRequest& request);
};

struct HttpClientOptions {
    QString baseUrl;
    // Zero: no limit. Connect covers the connection and the TLS handshake; send, the upload of a body
    // (between two progress steps); receive, the wait for the reply's head and between two pieces of it.
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds sendTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};
    // Zero: no limit. The whole request, from sending it to the last byte of the reply: a server that
    // keeps sending a trickle never trips the limits above, but trips this one.
    std::chrono::milliseconds totalTimeout{0};
    // Zero: no limit. The largest body accepted, checked while it arrives (a declared length above it fails
    // at once), so a body that never ends costs no more memory than this.
    qint64 maxBodyBytes = 0;
    // Which statuses are answers; any other is a bad-response failure. Unset: 200 to 299.
    std::function<bool(int status)> validateStatus;
    HttpHeaders headers;

    static bool acceptEveryStatus(int) { return true; }
    static bool acceptSuccess(int status) { return status >= 200 && status <= 299; }
};

// The overall limits of one kind of transfer: how long it may take in all and how large its body may be.
struct TransferLimits {
    std::chrono::milliseconds total{0};
    qint64 maxBodyBytes = 0;

    // Account and API replies are small JSON documents.
    static TransferLimits apiReply() { return {std::chrono::seconds(45), qint64(2) << 20}; }
    // Subscriptions and profiles may list thousands of nodes, but not without end.
    static TransferLimits download() { return {std::chrono::seconds(120), qint64(16) << 20}; }

    void applyTo(HttpClientOptions& options) const {
        options.totalTimeout = total;
        options.maxBodyBytes = maxBodyBytes;
    }
};

// One HTTP client of the program on Qt's network access. It follows the process-wide proxy rule (see
// VelynHttpOverrides) and verifies certificates in the standard way; nothing turns that off. Running
// requests keep the client alive, so dropping the last handle while a request runs is safe.
class HttpClient : public std::enable_shared_from_this<HttpClient> {
public:
    static std::shared_ptr<HttpClient> create(HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpClientOptions& options() const { return m_options; }
    HttpHeaders& defaultHeaders() { return m_options.headers; }

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);

    // Sends the request through every interceptor. Fails with HttpException only.
    QCoro::Task<HttpResponse> fetch(HttpRequest request);
    // A request whose path is relative to the client's base address (or absolute) and the given type.
    HttpRequest newRequest(QByteArray method, QString path) const;

    // Aborts every running request; they fail as cancelled.
    void close();

private:
    explicit HttpClient(HttpClientOptions options);
    QCoro::Task<HttpResponse> transport(HttpRequest request);

    HttpClientOptions m_options;
    std::vector<std::shared_ptr<HttpInterceptor>> m_interceptors;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::shared_ptr<CancelToken> m_closing;
};

} // namespace velyn
