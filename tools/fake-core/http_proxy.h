#pragma once

#include "config_model.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QTcpSocket;

namespace fakecore {

class ProxySession;

// The mixed port: an HTTP proxy (plain requests and CONNECT) that forwards to loopback destinations
// only, so that nothing a test or a trial run does ever leaves the machine (what lies beyond is answered
// by `Outside` or refused). It keeps every open
// connection with its byte counts, as the core's connection list reports them.
class HttpProxy : public QObject {
    Q_OBJECT
public:
    using Router = std::function<ConfigModel::Route(const std::string& host)>;
    // The body of a plain-HTTP GET beyond loopback that the stand-in answers itself, as the internet would;
    // none: the request is refused.
    using Outside = std::function<std::optional<std::string>(const std::string& host, const std::string& path)>;

    explicit HttpProxy(Router router, Outside outside = {}, QObject* parent = nullptr);
    ~HttpProxy() override;

    // Listens on 127.0.0.1 (port 0: not at all); an error text when the port cannot be bound. Listening
    // again on the same port keeps the open connections.
    std::string listen(int port);
    void close();
    int port() const { return m_server.isListening() ? m_server.serverPort() : 0; }

    // The open connections in the shape of the core's connection entries.
    Json connections() const;
    bool closeConnection(const std::string& id);
    void closeAll();

    qint64 totalUp() const { return m_totalUp; }
    qint64 totalDown() const { return m_totalDown; }
    void resetTotals();

signals:
    void connectionOpened(const fakecore::Json& tracker);
    void connectionClosed(const fakecore::Json& tracker);
    void connectionRefused(const std::string& target, const std::string& reason);

private:
    friend class ProxySession;
    void accept();
    void count(qint64 up, qint64 down);
    void opened(ProxySession* session);
    void closed(ProxySession* session);

    Router m_router;
    Outside m_outside;
    QTcpServer m_server;
    std::map<std::string, QPointer<ProxySession>> m_sessions;
    qint64 m_totalUp = 0;
    qint64 m_totalDown = 0;
};

} // namespace fakecore
