#pragma once

#include <QHostAddress>
#include <QTcpServer>

namespace velyn::test {

// A loopback port free at this moment.
inline int freePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace velyn::test
