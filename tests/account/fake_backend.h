#pragma once

#include "common/json.h"

#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace velyn::test {

// The stand-in backend as a child process on an ephemeral loopback port, steered through its standard
// input (one JSON command per line, one JSON answer per line).
class FakeBackend {
public:
    enum class Mode { http, https };
    explicit FakeBackend(Mode mode = Mode::http);
    ~FakeBackend();

    int port() const { return m_port; }
    QString origin() const;
    // The authority that signed the HTTPS certificate (https mode only).
    QList<QSslCertificate> caCertificates() const;

    Json control(const Json& command);
    // A scenario for `path` ("*" for every path); `fields` as the backend reads them.
    void scenario(const QString& path, Json fields);
    void clearScenarios() { control({{"cmd", "clear"}}); }
    Json requests();
    // Requests recorded for one path.
    Json requestsTo(const QString& path);
    void forgetRequests() { control({{"cmd", "forget"}}); }

private:
    QByteArray readLine();

    Mode m_mode;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

// An origin on which nothing listens: connecting to it is refused.
QString closedOrigin();

// Makes the test's certificate authority trusted for this process only, for the lifetime of this object.
class ScopedTrustedCa {
public:
    explicit ScopedTrustedCa(const QList<QSslCertificate>& authorities);
    ~ScopedTrustedCa();

private:
    QList<QSslCertificate> m_previous;
};

// Collects the program's log lines while it lives.
class AccountLogCapture {
public:
    AccountLogCapture();
    ~AccountLogCapture();
    QStringList lines() const;
    bool contains(const QString& text) const;
};

} // namespace velyn::test
