/*
 * Splits a local socket's bytes into lines and emits them in order, spreading a large batch over
 * several turns of the event loop. Bytes pass through m_reader into m_backlog, where m_next marks
 * the first line not yet handed on. A slot may call close() while lines are going out, so m_ended
 * is tested again after a line is emitted.
 */
#include "core/core_connection.h"

#include "common/json_decode.h"
#include "common/turn_budget.h"

#include <QLocalSocket>

#include <utility>

namespace velyn {

CoreConnection::CoreConnection(QLocalSocket* socket, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_reader(kJsonWorkerThreshold) {
    m_socket->setParent(this);
}

CoreConnection::~CoreConnection() {
    // Disconnected first, since abort() can emit disconnected and would run endInput() during
    // destruction.
    m_socket->disconnect(this);
    m_socket->abort();
}

void CoreConnection::startReading() {
    connect(m_socket, &QLocalSocket::readyRead, this, &CoreConnection::readAvailable);
    connect(m_socket, &QLocalSocket::disconnected, this, [this] { endInput(true); });
    // Input or a disconnect from before the connects above gave no signal here, so both are
    // checked by hand.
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
    while (!m_ended && m_socket->bytesAvailable() > 0)
        m_backlog.append(m_reader.readFrom(*m_socket));
    handOn(true);
}

void CoreConnection::handOn(bool withinBudget) {
    TurnBudget& budget = TurnBudget::forThisThread();
    bool first = true;
    while (m_next < m_backlog.size()) {
        // A handler may close this connection; what follows is no longer wanted then.
        if (m_ended)
            return;
        // The first line of a call passes even on a spent budget, so each turn makes progress:
        // with three lines waiting, one goes out and m_next stays at 1 for the posted call.
        if (withinBudget && !std::exchange(first, false) && budget.spent()) {
            if (!m_continuing) {
                m_continuing = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_continuing = false;
                        handOn(true);
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        // Copied and stepped past before emitting, because a slot may re-enter and change
        // m_backlog.
        const CoreInputLine line = m_backlog[m_next++];
        emit lineReceived(line);
    }
    m_backlog.clear();
    m_next = 0;
}

void CoreConnection::endInput(bool handTail) {
    if (m_ended)
        return;
    if (handTail) {
        while (m_socket->bytesAvailable() > 0)
            m_backlog.append(m_reader.readFrom(*m_socket));
        handOn(false);
        if (m_ended)
            return;
        if (std::optional<CoreInputLine> last = m_reader.finish())
            emit lineReceived(*last);
        if (m_ended)
            return;
    }
    // Set before emitting, so a slot calling close() returns at once and ended is not repeated.
    m_ended = true;
    emit ended();
}

} // namespace velyn

#include "moc_core_connection.cpp"
