#pragma once

#include "core/core_line_reader.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>

class QLocalSocket;

namespace velyn {

// One accepted connection of the core: splits what it reads into lines and writes lines to it.
//
// It works on the socket's descriptor itself, not through the socket object, so that it decides when the
// thread is woken for input. While paced (the program waits for many answers at once, as in a latency
// test), input is read at most once per read interval: what comes sooner after a read waits for the
// interval's end, with the readiness notice off so that it wakes nobody, and is then read in one go. A
// thread woken for every few answers pays a wake-up (the poll, the switch back to it, the read) per group,
// so answers trickling in would cost it several times what the same answers in bursts cost. Unpaced, input
// is read as soon as it comes: a command whose reply the next one waits for is never held up.
class CoreConnection : public QObject {
    Q_OBJECT
public:
    // Takes the connected socket over: its descriptor stays open here, the socket object goes.
    explicit CoreConnection(QLocalSocket* socket, std::chrono::milliseconds readInterval,
                            QObject* parent = nullptr);
    ~CoreConnection() override;

    CoreConnection(const CoreConnection&) = delete;
    CoreConnection& operator=(const CoreConnection&) = delete;

    // Starts reading: what arrived before is handed on now, later input as it comes.
    void startReading();

    // Whether its input is still open.
    bool isOpen() const { return !m_ended; }

    // Reads at most once per read interval while paced; input held back meanwhile is read at once when
    // the pacing ends.
    void setPaced(bool paced);
    bool isPaced() const { return m_paced; }

    // Queues the line and a line feed; the lines of one turn of the event loop go out together as soon as
    // the socket takes them. False when the connection is no longer open.
    bool writeLine(const QByteArray& line);

    // Closes it from this side. Input not yet handed on is dropped: the caller is done with this core.
    // `ended` follows at once.
    void close();

signals:
    void lineReceived(const velyn::CoreInputLine& line);
    // The input has ended, whichever side closed it; emitted once.
    void ended();

private:
    // The descriptor, closed with its owner.
    class Descriptor {
    public:
        explicit Descriptor(int fd)
            : m_fd(fd) {}
        ~Descriptor() { reset(); }
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
        int get() const { return m_fd; }
        void reset();

    private:
        int m_fd;
    };

    void readable();
    // Reads what the socket holds and hands the lines on; ends the input when the other side has closed.
    void readNow();
    struct Drained {
        bool open = true; // false once the input has ended (closed by the other side, or failed)
        bool gotInput = false;
    };
    // Reads everything the socket holds now into the backlog.
    Drained drain();
    void writable();
    // Hands on the lines read so far, in order: within the turn's budget (the rest follow on the next
    // turns, so that thousands of answers read at once, a latency test's, do not hold up the window), or
    // all of them.
    void handOn(bool withinBudget);
    void endInput(bool handTail);
    void stopWatching();

    Descriptor m_fd;
    // After the descriptor: they go before it is closed.
    QSocketNotifier m_readable;
    QSocketNotifier m_writable;
    QTimer m_readAgain; // the end of a read interval in which input came
    std::chrono::milliseconds m_readInterval;
    QElapsedTimer m_sinceRead; // invalid until the first read
    bool m_paced = false;
    QByteArray m_early; // what the socket object had read before it was taken over
    QByteArray m_chunk; // the read buffer, kept from read to read
    QByteArray m_outgoing;
    qsizetype m_written = 0; // of m_outgoing
    // Lines from the worker threshold of JSON texts on, counted in bytes, stay bytes: they are checked and
    // decoded on a worker.
    CoreLineReader m_reader;
    QList<CoreInputLine> m_backlog; // read, not yet handed on, from m_next on
    qsizetype m_next = 0;
    bool m_continuing = false;      // a hand-on is posted for the next turn
    bool m_ended = false;
};

} // namespace velyn
