/*
 * Serves HTTP/1.1 over plain or TLS sockets: an accepted socket gets a Connection, which collects
 * bytes, cuts out one request and passes it to the handler with a Responder. From then until the
 * answer is sent, m_waiting holds back the next request, so answers leave in the order of the
 * requests. send() then goes on with what is already buffered, while stream() gives the rest of
 * the connection to one body. The socket owns its Connection, and both go when it disconnects.
 */
#include "http_server.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 203:
        return "Non-Authoritative Information";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

Responder::Responder(Connection* connection)
    : m_connection(connection) {}

// The handler may answer long after the client has left. The QPointer is null once the Connection
// is deleted, and the answer is then discarded.
void Responder::send(const ServerResponse& response) {
    if (m_connection)
        m_connection->send(response);
}

void Responder::stream(const ServerResponse& head, std::optional<qint64> declaredLength,
                       std::function<QByteArray()> nextPiece, int intervalMs) {
    if (m_connection)
        m_connection->stream(head, declaredLength, std::move(nextPiece), intervalMs);
}

void Responder::drop() {
    if (m_connection)
        m_connection->drop();
}

Connection::Connection(QTcpSocket* socket, RequestHandler handler)
    : QObject(socket)
    , m_socket(socket)
    , m_handler(std::move(handler)) {
    connect(socket, &QTcpSocket::readyRead, this, &Connection::readSome);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

// Stops at an unfinished request or at one still unanswered; later bytes stay in the buffer until
// send() calls this again.
void Connection::readSome() {
    m_buffer += m_socket->readAll();
    while (!m_waiting && parseOne()) {
    }
}

bool Connection::parseOne() {
    const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 3) {
        drop();
        return false;
    }
    ServerRequest request;
    request.method = requestLine[0];
    request.target = requestLine[1];
    const QUrl target(QString::fromLatin1(requestLine[1]));
    request.rawPath = target.path(QUrl::FullyEncoded);
    request.path = target.path(QUrl::FullyDecoded);
    request.query = QUrlQuery(target);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        // The first colon ends the name, so "Host: localhost:80" keeps its port. A repeated header
        // replaces the earlier one.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const qsizetype length = request.header("content-length").toLongLong();
    // With the blank line found at offset 100 and a length of 20, 124 bytes are needed. Until they
    // are there nothing is removed, and the head is parsed again when more arrives. A missing
    // length reads as 0.
    if (m_buffer.size() < headEnd + 4 + length)
        return false;
    request.body = m_buffer.mid(headEnd + 4, length);
    // The buffer and m_waiting must be settled before the handler runs. It may answer at once, and
    // send() does nothing unless m_waiting is set, then parses whatever the buffer still holds.
    m_buffer.remove(0, headEnd + 4 + length);
    request.keepAlive = request.header("connection").toLower() != "close";
    m_keepAlive = request.keepAlive;
    m_waiting = true;
    m_handler(request, std::make_shared<Responder>(this));
    return true;
}

QByteArray Connection::headOf(const ServerResponse& response, std::optional<qint64> length) const {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    if (length)
        head += "Content-Length: " + QByteArray::number(*length) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += m_keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    return head + "\r\n";
}

void Connection::send(const ServerResponse& response) {
    if (!m_waiting)
        return;
    m_socket->write(headOf(response, response.body.size()) + response.body);
    m_waiting = false;
    if (!m_keepAlive) {
        // disconnectFromHost lets the queued answer go out before it closes.
        m_socket->disconnectFromHost();
        return;
    }
    readSome();
}

void Connection::stream(const ServerResponse& head, std::optional<qint64> declaredLength,
                        std::function<QByteArray()> nextPiece, int intervalMs) {
    if (!m_waiting)
        return;
    // The connection serves this one reply only: a body without a length ends with the connection.
    m_keepAlive = false;
    // headOf reads m_keepAlive, so this has to follow the line that clears it. The declared length
    // is only announced; nextPiece alone decides where the body ends.
    m_socket->write(headOf(head, declaredLength));
    m_nextPiece = std::move(nextPiece);
    m_streamTimer = new QTimer(this);
    m_streamTimer->setInterval(intervalMs);
    connect(m_streamTimer, &QTimer::timeout, this, &Connection::streamMore);
    // A full backlog pauses the pieces until the client has taken some: polling it with a zero interval
    // would spin a core for as long as a slow client holds the connection.
    connect(m_socket, &QAbstractSocket::bytesWritten, this, [this] {
        if (m_nextPiece && !m_streamTimer->isActive())
            m_streamTimer->start();
    });
    m_streamTimer->start();
}

void Connection::streamMore() {
    // Only as much as the client takes: the stand-in's own memory stays small however long it sends.
    constexpr qint64 kBacklog = 1 << 20;
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_streamTimer->stop();
        return;
    }
    // Above 1 MiB (1048576 bytes) unsent, the timer rests until the bytesWritten handler set up in
    // stream() restarts it.
    if (m_socket->bytesToWrite() > kBacklog) {
        m_streamTimer->stop();
        return;
    }
    const QByteArray piece = m_nextPiece();
    if (piece.isEmpty()) {
        m_streamTimer->stop();
        // Cleared so that the bytes still being flushed do not start the timer again through
        // bytesWritten.
        m_nextPiece = {};
        m_socket->disconnectFromHost();
        return;
    }
    m_socket->write(piece);
}

// abort() throws away unsent output. The deletion waits for the event loop, since parseOne may
// still have to return through this object.
void Connection::drop() {
    m_waiting = false;
    m_socket->abort();
    m_socket->deleteLater();
}

HttpServer::HttpServer(RequestHandler handler, std::optional<TlsIdentity> tls)
    : m_handler(std::move(handler))
    , m_tls(std::move(tls)) {}

void HttpServer::incomingConnection(qintptr descriptor) {
    if (m_tls) {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            socket->deleteLater();
            return;
        }
        // The identity has to be in place before startServerEncryption begins the handshake.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(m_tls->certificate);
        configuration.setPrivateKey(m_tls->key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->setSslConfiguration(configuration);
        // A client that refuses the certificate just goes away.
        connect(socket, &QSslSocket::sslErrors, socket, [] {});
        new Connection(socket, m_handler);
        socket->startServerEncryption();
        return;
    }
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    new Connection(socket, m_handler);
}

#include "moc_http_server.cpp"
