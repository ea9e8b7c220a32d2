#include "core/core_connection.h"

#include "common/json_decode.h"
#include "common/turn_budget.h"

#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace velyn {

namespace {

// One read takes this much at most; the socket's own buffer is rarely fuller.
constexpr qsizetype kReadChunk = 64 * 1024;

// A descriptor of the socket's own, open whatever becomes of the socket object; -1 when there is none.
int takeDescriptor(QLocalSocket* socket) {
    const auto fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0)
        return -1;
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own >= 0)
        ::fcntl(own, F_SETFL, ::fcntl(own, F_GETFL) | O_NONBLOCK);
    return own;
}

} // namespace

void CoreConnection::Descriptor::reset() {
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

CoreConnection::CoreConnection(QLocalSocket* socket, std::chrono::milliseconds readInterval, QObject* parent)
    : QObject(parent)
    , m_fd(takeDescriptor(socket))
    , m_readable(QSocketNotifier::Read)
    , m_writable(QSocketNotifier::Write)
    , m_readInterval(readInterval)
    , m_early(socket->readAll())
    , m_reader(kJsonWorkerThreshold) {
    // The socket object closes only its own descriptor: the connection stays open through ours.
    socket->abort();
    socket->deleteLater();
    if (m_fd.get() >= 0) {
        m_readable.setSocket(m_fd.get());
        m_writable.setSocket(m_fd.get());
    }
    m_readAgain.setSingleShot(true);
    connect(&m_readable, &QSocketNotifier::activated, this, &CoreConnection::readable);
    connect(&m_writable, &QSocketNotifier::activated, this, &CoreConnection::writable);
    connect(&m_readAgain, &QTimer::timeout, this, &CoreConnection::readNow);
}

CoreConnection::~CoreConnection() {
    stopWatching();
}

void CoreConnection::startReading() {
    if (m_ended)
        return;
    if (m_fd.get() < 0) {
        endInput(false);
        return;
    }
    m_backlog.append(m_reader.feed(std::exchange(m_early, {})));
    readNow();
}

void CoreConnection::setPaced(bool paced) {
    if (m_paced == paced)
        return;
    m_paced = paced;
    if (!paced && m_readAgain.isActive()) {
        m_readAgain.stop();
        readNow();
    }
}

bool CoreConnection::writeLine(const QByteArray& line) {
    if (m_ended || m_fd.get() < 0)
        return false;
    m_outgoing.append(line).append('\n');
    m_writable.setEnabled(true);
    return true;
}

void CoreConnection::close() {
    if (m_ended)
        return;
    endInput(false);
}

void CoreConnection::readable() {
    if (m_paced && m_sinceRead.isValid()) {
        const qint64 since = m_sinceRead.elapsed();
        if (since < m_readInterval.count()) {
            m_readable.setEnabled(false);
            m_readAgain.start(std::chrono::milliseconds(m_readInterval.count() - since));
            return;
        }
    }
    readNow();
}

void CoreConnection::readNow() {
    if (m_ended)
        return;
    const Drained drained = drain();
    // An interval starts with a read that found input: the first input after a quiet spell is read at once.
    if (drained.gotInput)
        m_sinceRead.start();
    m_readable.setEnabled(drained.open);
    handOn(true);
    if (!drained.open)
        endInput(true);
}

CoreConnection::Drained CoreConnection::drain() {
    if (m_chunk.size() != kReadChunk)
        m_chunk.resize(kReadChunk);
    Drained drained;
    while (true) {
        const ssize_t got = ::read(m_fd.get(), m_chunk.data(), static_cast<std::size_t>(kReadChunk));
        if (got > 0) {
            drained.gotInput = true;
            m_backlog.append(m_reader.feed(QByteArrayView(m_chunk.constData(), got)));
            // A short read took all there was: asking again would only hear so.
            if (got < kReadChunk)
                return drained;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        drained.open = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        return drained;
    }
}

void CoreConnection::writable() {
    while (m_written < m_outgoing.size()) {
        const ssize_t sent = ::send(m_fd.get(), m_outgoing.constData() + m_written,
                                    static_cast<std::size_t>(m_outgoing.size() - m_written), MSG_NOSIGNAL);
        if (sent > 0) {
            m_written += sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // the rest once the socket takes more
        // The other side has gone: nothing more goes out, and what it did send is still handed on.
        endInput(true);
        return;
    }
    m_outgoing.clear();
    m_written = 0;
    m_writable.setEnabled(false);
}

void CoreConnection::handOn(bool withinBudget) {
    TurnBudget& budget = TurnBudget::forThisThread();
    bool first = true;
    while (m_next < m_backlog.size()) {
        // A handler may close this connection; what follows is no longer wanted then.
        if (m_ended)
            return;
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
        if (m_fd.get() >= 0)
            drain();
        handOn(false);
        if (m_ended)
            return;
        if (std::optional<CoreInputLine> last = m_reader.finish())
            emit lineReceived(*last);
        if (m_ended)
            return;
    }
    m_ended = true;
    stopWatching();
    emit ended();
}

void CoreConnection::stopWatching() {
    m_readAgain.stop();
    m_readable.setEnabled(false);
    m_writable.setEnabled(false);
    m_fd.reset();
}

} // namespace velyn

#include "moc_core_connection.cpp"
