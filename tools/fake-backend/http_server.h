#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

struct ServerRequest {
    QByteArray method;
    QString path; // percent-decoded
    QString rawPath;
    QByteArray target; // as sent: a path, or a whole address when the client took this server for a proxy
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    bool keepAlive = true;

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

struct ServerResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

class Connection;

// The way back to one client for one request. Nothing sent means the client waits (a stall).
class Responder {
public:
    explicit Responder(Connection* connection);
    void send(const ServerResponse& response);
    // Sends the head, then the body piece by piece: `nextPiece` is asked for one every `intervalMs` (0: as
    // fast as the client takes them), until it gives an empty piece or the client goes. Without a declared
    // length the body ends when the connection closes.
    void stream(const ServerResponse& head, std::optional<qint64> declaredLength,
                std::function<QByteArray()> nextPiece, int intervalMs);
    // Closes the connection without an answer.
    void drop();

private:
    QPointer<Connection> m_connection;
};

using RequestHandler = std::function<void(const ServerRequest&, std::shared_ptr<Responder>)>;

// One client connection: parses HTTP/1.1 requests one at a time (with keep-alive) and hands them on.
class Connection : public QObject {
    Q_OBJECT

public:
    Connection(QTcpSocket* socket, RequestHandler handler);

    void send(const ServerResponse& response);
    void stream(const ServerResponse& head, std::optional<qint64> declaredLength,
                std::function<QByteArray()> nextPiece, int intervalMs);
    void drop();

private:
    void readSome();
    bool parseOne();
    QByteArray headOf(const ServerResponse& response, std::optional<qint64> length) const;
    void streamMore();

    QTcpSocket* m_socket;
    RequestHandler m_handler;
    QByteArray m_buffer;
    bool m_waiting = false;
    bool m_keepAlive = true;
    std::function<QByteArray()> m_nextPiece; // set while a body is streamed
    QTimer* m_streamTimer = nullptr;
};

struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

class HttpServer : public QTcpServer {
    Q_OBJECT

public:
    HttpServer(RequestHandler handler, std::optional<TlsIdentity> tls);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    RequestHandler m_handler;
    std::optional<TlsIdentity> m_tls;
};
