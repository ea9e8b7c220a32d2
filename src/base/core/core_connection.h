#pragma once

#include "core/core_line_reader.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class QLocalSocket;

namespace velyn {

// One accepted connection of the core: splits what it reads into lines and writes lines to it.
class CoreConnection : public QObject {
    Q_OBJECT
public:
    // Takes ownership of the connected socket.
    explicit CoreConnection(QLocalSocket* socket, QObject* parent = nullptr);
    ~CoreConnection() override;

    CoreConnection(const CoreConnection&) = delete;
    CoreConnection& operator=(const CoreConnection&) = delete;

    // Starts reading: what arrived before is handed on now, later input as it comes.
    void startReading();

    // Whether its input is still open.
    bool isOpen() const { return !m_ended; }

    // Writes the line and a line feed; false when the connection is no longer open.
    bool writeLine(const QByteArray& line);

    // Closes it from this side. Input not yet handed on is dropped: the caller is done with this core.
    // `ended` follows at once.
    void close();

signals:
    void lineReceived(const velyn::CoreInputLine& line);
    // The input has ended, whichever side closed it; emitted once.
    void ended();

private:
    void readAvailable();
    // Hands on the lines read so far, in order: within the turn's budget (the rest follow on the next
    // turns, so that thousands of answers read at once, a latency test's, do not hold up the window), or
    // all of them.
    void handOn(bool withinBudget);
    void endInput(bool handTail);

    QLocalSocket* m_socket;
    // Lines from the worker threshold of JSON texts on, counted in bytes, stay bytes: they are checked and
    // decoded on a worker.
    CoreLineReader m_reader;
    QList<CoreInputLine> m_backlog; // read, not yet handed on, from m_next on
    qsizetype m_next = 0;
    bool m_continuing = false;      // a hand-on is posted for the next turn
    bool m_ended = false;
};

} // namespace velyn
