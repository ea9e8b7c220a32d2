/*
 * Wraps a connected local socket so that its bytes leave as lines and its end is announced once.
 * Input runs from readAvailable through the line reader to lineReceived, and endInput closes the
 * sequence. Any handler may call close in the middle, so m_ended is tested again after each
 * emission.
 */
#include "core/core_connection.h"

#include <QLocalSocket>

namespace velyn {

CoreConnection::CoreConnection(QLocalSocket* socket, QObject* parent)
    : QObject(parent)
    , m_socket(socket) {
    m_socket->setParent(this);
}

CoreConnection::~CoreConnection() {
    // Detached first, so that the abort cannot call back into a half-destroyed object.
    m_socket->disconnect(this);
    m_socket->abort();
}

void CoreConnection::startReading() {
    connect(m_socket, &QLocalSocket::readyRead, this, &CoreConnection::readAvailable);
    connect(m_socket, &QLocalSocket::disconnected, this, [this] { endInput(true); });
    // Bytes received before the connect above raise no new readyRead, and a socket already closed
    // raises no new disconnected, so both are checked by hand.
    readAvailable();
    if (m_socket->state() != QLocalSocket::ConnectedState)
        endInput(true);
}

bool CoreConnection::writeLine(const QByteArray& line) {
    if (m_ended || m_socket->state() != QLocalSocket::ConnectedState)
        return false;
    QByteArray framed;
    framed.reserve(line.size() + 1);
    framed.append(line).append('\n');
    return m_socket->write(framed) == framed.size();
}

void CoreConnection::close() {
    if (m_ended)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    endInput(false);
}

void CoreConnection::readAvailable() {
    while (!m_ended && m_socket->bytesAvailable() > 0) {
        const QByteArray chunk = m_socket->readAll();
        for (const CoreInputLine& line : m_reader.feed(chunk)) {
            // A handler may close this connection; what follows is no longer wanted then.
            if (m_ended)
                return;
            emit lineReceived(line);
        }
    }
}

void CoreConnection::endInput(bool handTail) {
    if (m_ended)
        return;
    if (handTail) {
        readAvailable();
        if (m_ended)
            return;
        if (std::optional<CoreInputLine> last = m_reader.finish())
            emit lineReceived(*last);
        if (m_ended)
            return;
    }
    m_ended = true;
    emit ended();
}

} // namespace velyn
