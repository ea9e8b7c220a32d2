#include "http_proxy.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>
#include <QUuid>

namespace fakecore {

namespace {

constexpr qsizetype maxHeadSize = 64 * 1024;

bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QHostAddress loopbackAddress(const QString& host) {
    const QHostAddress address(host);
    return address.isNull() ? QHostAddress(QHostAddress::LocalHost) : address;
}

} // namespace

// One client of the proxy: reads the request head, connects to the destination and then copies bytes
// both ways until either side closes.
class ProxySession : public QObject {
public:
    ProxySession(HttpProxy* proxy, QTcpSocket* client)
        : QObject(proxy)
        , m_proxy(proxy)
        , m_client(client)
        , m_id(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString())
        , m_start(QDateTime::currentDateTimeUtc()) {
        // The socket comes as a child of the server; as a child of the session it is deleted
        // together with it.
        client->setParent(this);
        connect(client, &QTcpSocket::readyRead, this, &ProxySession::readClient);
        connect(client, &QTcpSocket::disconnected, this, &ProxySession::clientGone);
    }

    const std::string& id() const { return m_id; }

    Json tracker() const {
        Json metadata = Json::object();
        metadata["network"] = "tcp";
        metadata["type"] = m_connect ? "HTTPS" : "HTTP";
        metadata["sourceIP"] = m_client->peerAddress().toString().toStdString();
        metadata["sourcePort"] = std::to_string(m_client->peerPort());
        metadata["destinationIP"] = m_upstream ? m_upstream->peerAddress().toString().toStdString() : "";
        metadata["destinationPort"] = std::to_string(m_port);
        metadata["host"] = m_host.toStdString();
        metadata["dnsMode"] = "normal";
        metadata["uid"] = 0;
        metadata["process"] = "";
        metadata["processPath"] = "";
        metadata["specialProxy"] = "";
        metadata["specialRules"] = "";
        metadata["remoteDestination"] = metadata["destinationIP"];
        metadata["sourceGeoIP"] = Json::array();
        metadata["destinationGeoIP"] = Json::array();
        metadata["destinationIPASN"] = "";
        metadata["sourceIPASN"] = "";
        Json entry = Json::object();
        entry["id"] = m_id;
        entry["metadata"] = metadata;
        entry["upload"] = m_up;
        entry["download"] = m_down;
        entry["start"] = m_start.toString(Qt::ISODateWithMs).toStdString();
        entry["chains"] = m_route.chains;
        entry["rule"] = m_route.rule.type;
        entry["rulePayload"] = m_route.rule.payload;
        return entry;
    }

    // Ends the session from the proxy's side. As the disconnected handlers are cut off here,
    // finish() has to be called directly.
    void shut() {
        // Aborting closes a socket before it says it is disconnected: the session stops listening first,
        // or its handlers would read from sockets that are no longer open.
        m_client->disconnect(this);
        if (m_upstream) {
            m_upstream->disconnect(this);
            m_upstream->abort();
        }
        m_client->abort();
        finish();
    }

private:
    // What the bytes mean depends on the stage: payload once piping, early payload while the
    // destination is connecting, otherwise more of the request head.
    void readClient() {
        const QByteArray bytes = m_client->readAll();
        if (m_piping) {
            forward(m_client, m_upstream, bytes, true);
            return;
        }
        m_head += bytes;
        if (m_upstream)
            return; // still connecting; the rest goes out once connected
        // The search covers all bytes gathered so far, so a blank line split between two reads is
        // still found.
        const qsizetype end = m_head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_head.size() > maxHeadSize)
                refuse("431 Request Header Fields Too Large", "request head too large");
            return;
        }
        startRequest(end + 4);
    }

    void startRequest(qsizetype headLength) {
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes later.
        const QList<QByteArray> lines = m_head.left(headLength - 4).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3)
            return refuse("400 Bad Request", "malformed request line");
        const QByteArray method = requestLine[0];
        const QString target = QString::fromLatin1(requestLine[1]);
        QByteArray forwardedHead;
        std::string path;
        if (method == "CONNECT") {
            m_connect = true;
            const QUrl url(QStringLiteral("//") + target);
            m_host = url.host();
            m_port = url.port(443);
        } else {
            const QUrl url(target);
            // A proxy request names the whole URL. "GET /index.html" has no scheme or host and is
            // refused here.
            if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty())
                return refuse("400 Bad Request", "not a proxy request");
            m_host = url.host();
            m_port = url.port(80);
            QByteArray pathAndQuery = url.path(QUrl::FullyEncoded).toLatin1();
            if (pathAndQuery.isEmpty())
                pathAndQuery = "/";
            path = pathAndQuery.toStdString();
            if (url.hasQuery())
                pathAndQuery += '?' + url.query(QUrl::FullyEncoded).toLatin1();
            forwardedHead = method + ' ' + pathAndQuery + ' ' + requestLine[2] + "\r\n";
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                if (line.isEmpty())
                    continue;
                const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
                if (name == "proxy-connection" || name == "proxy-authorization" || name == "connection" ||
                    name == "keep-alive")
                    continue;
                forwardedHead += line + "\r\n";
            }
            // Once piping, client bytes are copied without parsing, so a second request on this
            // connection would be neither routed nor rewritten. Asking the destination to close
            // after its reply prevents that reuse.
            forwardedHead += "Connection: close\r\n\r\n";
        }
        // Body bytes may arrive along with the head. They are set aside before m_head is emptied,
        // as it then collects what arrives while the destination connects.
        const QByteArray rest = m_head.mid(headLength);
        m_head.clear();

        const std::string destination = m_host.toStdString() + ":" + std::to_string(m_port);
        // Routing comes before the loopback check, so a rejecting rule also wins over an answer
        // from m_outside.
        m_route = m_proxy->m_router(m_host.toStdString());
        if (m_route.rejected)
            return refuse("403 Forbidden", "rejected by rule " + m_route.rule.type, destination);
        if (!isLoopback(m_host)) {
            if (method == "GET" && m_proxy->m_outside) {
                if (const std::optional<std::string> body = m_proxy->m_outside(m_host.toStdString(), path))
                    return answer(*body);
            }
            return refuse("403 Forbidden", "the stand-in core forwards to loopback only", destination);
        }

        m_upstream = new QTcpSocket(this);
        // Runs after startRequest() has returned, hence the copies of the head and the rest. The
        // destination must receive the rewritten head first, then `rest`, then the bytes gathered
        // since. A CONNECT head is not passed on; the client gets the 200 line instead.
        connect(m_upstream, &QTcpSocket::connected, this, [this, forwardedHead, rest] {
            m_proxy->opened(this);
            if (m_connect) {
                m_client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            } else {
                forward(m_client, m_upstream, forwardedHead, true);
            }
            m_piping = true;
            forward(m_client, m_upstream, rest + m_head, true);
            m_head.clear();
        });
        connect(m_upstream, &QTcpSocket::readyRead, this,
                [this] { forward(m_upstream, m_client, m_upstream->readAll(), false); });
        connect(m_upstream, &QTcpSocket::disconnected, this, &ProxySession::upstreamGone);
        connect(m_upstream, &QTcpSocket::errorOccurred, this,
                [this, destination](QAbstractSocket::SocketError) {
                    // Before piping an error means that connecting failed, and the client can
                    // still be told so. Afterwards the disconnected handler ends the session.
                    if (!m_piping)
                        refuse("502 Bad Gateway", m_upstream->errorString().toStdString(), destination);
                });
        m_upstream->connectToHost(loopbackAddress(m_host), static_cast<quint16>(m_port));
    }

    // Counts the bytes handed to the destination socket, so for a plain request the upload
    // includes the rewritten head, not the one received.
    void forward(QTcpSocket* from, QTcpSocket* to, const QByteArray& bytes, bool upward) {
        Q_UNUSED(from);
        if (bytes.isEmpty() || !to)
            return;
        to->write(bytes);
        if (upward) {
            m_up += bytes.size();
            m_proxy->count(bytes.size(), 0);
        } else {
            m_down += bytes.size();
            m_proxy->count(0, bytes.size());
        }
    }

    // Replies without an upstream. The bytes enter the proxy's download total but not the
    // session's own count.
    void answer(const std::string& body) {
        const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                 QByteArray::number(qsizetype(body.size())) + "\r\nConnection: close\r\n\r\n" +
                                 QByteArray::fromStdString(body);
        m_client->write(reply);
        m_proxy->count(0, reply.size());
        m_client->disconnectFromHost();
    }

    // With a destination the refusal is also signalled; malformed or oversized requests have none
    // and are refused silently. These replies are not counted as traffic.
    void refuse(const char* status, const std::string& reason, const std::string& destination = {}) {
        if (!destination.empty())
            emit m_proxy->connectionRefused(destination, reason);
        if (m_upstream)
            m_upstream->abort();
        m_client->write(QByteArray("HTTP/1.1 ") + status +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        // The session ends once the answer has gone out and the client is disconnected (clientGone).
        m_client->disconnectFromHost();
    }

    void clientGone() {
        if (m_upstream && m_upstream->state() != QAbstractSocket::UnconnectedState)
            m_upstream->disconnectFromHost();
        finish();
    }

    void upstreamGone() {
        // Before piping, refuse() deals with the failure and still needs the client open for its
        // reply.
        if (!m_piping)
            return;
        // Passes on the last bytes of the reply before the client is closed.
        forward(m_upstream, m_client, m_upstream->readAll(), false);
        m_client->disconnectFromHost();
        // A client that is already disconnected will not signal it again, so clientGone() cannot
        // be relied on to finish.
        if (m_client->state() == QAbstractSocket::UnconnectedState)
            finish();
    }

    // Closing one side can trigger the handler of the other, so this may be reached twice; the
    // flag lets the first call alone report the end. Deletion is deferred because the caller is
    // often a signal of a socket the session owns.
    void finish() {
        if (m_finished)
            return;
        m_finished = true;
        m_proxy->closed(this);
        deleteLater();
    }

    HttpProxy* m_proxy;
    QTcpSocket* m_client;
    QTcpSocket* m_upstream = nullptr;
    std::string m_id;
    QDateTime m_start;
    // The request head until it is parsed, then client bytes waiting for the destination to
    // connect.
    QByteArray m_head;
    QString m_host;
    int m_port = 0;
    bool m_connect = false;
    bool m_piping = false;
    bool m_finished = false;
    // Set once the destination has connected, so that connectionClosed is emitted just for
    // sessions that had a connectionOpened.
    bool m_opened = false;
    qint64 m_up = 0;
    qint64 m_down = 0;
    ConfigModel::Route m_route;

    friend class HttpProxy;
};

HttpProxy::HttpProxy(Router router, Outside outside, QObject* parent)
    : QObject(parent)
    , m_router(std::move(router))
    , m_outside(std::move(outside)) {
    connect(&m_server, &QTcpServer::newConnection, this, &HttpProxy::accept);
}

HttpProxy::~HttpProxy() {
    // Must come before closeAll(), which would otherwise emit connectionClosed from an object
    // being destroyed.
    blockSignals(true);
    closeAll();
}

// Changing the port, even to 0, replaces the listener but leaves open sessions running; close()
// ends those too. If binding fails, the former port has already been given up.
std::string HttpProxy::listen(int port) {
    if (m_server.isListening() && m_server.serverPort() == port)
        return {};
    m_server.close();
    // A configuration without a mixed port has no proxy to serve.
    if (port == 0)
        return {};
    if (!m_server.listen(QHostAddress::LocalHost, static_cast<quint16>(port)))
        return "listen tcp 127.0.0.1:" + std::to_string(port) + ": " + m_server.errorString().toStdString();
    return {};
}

void HttpProxy::close() {
    m_server.close();
    closeAll();
}

void HttpProxy::accept() {
    // Drains all waiting clients. The pointer is not kept, as the proxy is the session's parent
    // and finish() deletes it.
    while (QTcpSocket* client = m_server.nextPendingConnection())
        new ProxySession(this, client);
}

void HttpProxy::count(qint64 up, qint64 down) {
    m_totalUp += up;
    m_totalDown += down;
}

void HttpProxy::resetTotals() {
    m_totalUp = 0;
    m_totalDown = 0;
}

void HttpProxy::opened(ProxySession* session) {
    session->m_opened = true;
    m_sessions[session->id()] = session;
    emit connectionOpened(session->tracker());
}

void HttpProxy::closed(ProxySession* session) {
    // Erased before the signal, so a receiver that asks for connections() no longer finds it. For
    // a session that never opened this does nothing.
    m_sessions.erase(session->id());
    if (session->m_opened)
        emit connectionClosed(session->tracker());
}

Json HttpProxy::connections() const {
    Json list = Json::array();
    for (const auto& [id, session] : m_sessions)
        if (session)
            list.push_back(session->tracker());
    return list;
}

bool HttpProxy::closeConnection(const std::string& id) {
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end() || !it->second)
        return false;
    it->second->shut();
    return true;
}

void HttpProxy::closeAll() {
    // Works on a copy, because shut() erases the session from m_sessions during the loop.
    const auto sessions = m_sessions;
    for (const auto& [id, session] : sessions)
        if (session)
            session->shut();
}

} // namespace fakecore

#include "moc_http_proxy.cpp"
