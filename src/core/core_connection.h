#pragma once

#include "core/core_line_reader.h"

#include <QByteArray>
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
    void endInput(bool handTail);

    QLocalSocket* m_socket;
    CoreLineReader m_reader;
    bool m_ended = false;
};

} // namespace velyn
