#pragma once

#include <QFile>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalSocket;

namespace velyn {

// The folder the core's sockets are bound in.
QString coreSocketFolder();

// A fresh socket path: "/tmp/VelynSocket_", a pseudo-random number from 0 to 9999, ".sock".
QString drawCoreSocketPath();

// Removes the core sockets that earlier runs left in `folder` (a killed program cannot delete its own):
// only sockets named as the program names them and owned by this user, and of those only the ones on
// which nobody listens any more. Returns how many went.
int removeStaleCoreSockets(const QString& folder);

// The listening end of the core's socket. It binds owner-only from the first moment, so no other user's
// process can ever reach it. Closing it deletes the socket file.
class CoreSocketServer : public QObject {
    Q_OBJECT
public:
    explicit CoreSocketServer(QObject* parent = nullptr);
    ~CoreSocketServer() override;

    CoreSocketServer(const CoreSocketServer&) = delete;
    CoreSocketServer& operator=(const CoreSocketServer&) = delete;

    // One attempt at `path`: removes a stale file there, then binds; a path on which someone listens is
    // left alone and fails the attempt. A failure is logged with its reason.
    bool bind(const QString& path);

    bool isListening() const { return m_server.isListening(); }
    // The bound socket file's path; empty until bound.
    QString path() const { return m_path; }

    // Stops listening and deletes the socket file; nothing when not bound.
    void close();

signals:
    // A new connection, parented to the server until the receiver takes it over.
    void connectionArrived(QLocalSocket* socket);

private:
    std::optional<QString> bindAt(const QString& path);

    QLocalServer m_server;
    QString m_path;
};

} // namespace velyn
