// The stand-in backend. Prints "PORT <n>" once it listens, then answers one JSON line for every JSON
// control line on its standard input. By default it ends when its standard input closes, so a test that
// holds the other end of that pipe never leaves it behind.
//
//   velyn-fake-backend [--port N] [--https --ca-out FILE] [--keep-running] [--log-requests]
//                      [--subscription FILE]
//
// --keep-running: the end of standard input (a closed pipe, /dev/null as a background job has it) no longer
//                 ends it; it runs until it is sent SIGTERM or SIGINT.
// --log-requests: one line on standard error for every request received ("backend: GET /path", the path
// as sent).
// --subscription: the subscription served is the file's content in place of the built-in one (as the
//                 "subscription" control command sets it), for a run of the program without a control pipe.

#include "backend.h"
#include "certificates.h"
#include "http_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslKey>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void printLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int portIndex = args.indexOf(QStringLiteral("--port"));
    const quint16 port = portIndex > 0 ? static_cast<quint16>(args.value(portIndex + 1).toUInt()) : 0;
    const bool https = args.contains(QStringLiteral("--https"));
    const int caIndex = args.indexOf(QStringLiteral("--ca-out"));
    const bool keepRunning = args.contains(QStringLiteral("--keep-running"));
    const bool logRequests = args.contains(QStringLiteral("--log-requests"));

    std::optional<TlsIdentity> tls;
    if (https) {
        const TestCertificates certificates = makeTestCertificates();
        tls = TlsIdentity{QSslCertificate(certificates.serverCertificate),
                          QSslKey(certificates.serverKey, QSsl::Ec)};
        if (caIndex > 0) {
            QFile out(args.value(caIndex + 1));
            if (!out.open(QIODevice::WriteOnly) || out.write(certificates.caCertificate) < 0) {
                std::cerr << "cannot write the CA certificate\n";
                return 2;
            }
        }
    }

    Backend backend(https);
    const int subscriptionIndex = args.indexOf(QStringLiteral("--subscription"));
    if (subscriptionIndex > 0) {
        QFile file(args.value(subscriptionIndex + 1));
        if (!file.open(QIODevice::ReadOnly)) {
            std::cerr << "cannot read the subscription " << file.fileName().toStdString() << '\n';
            return 2;
        }
        backend.control(Json{{"cmd", "subscription"}, {"yaml", file.readAll().toStdString()}});
    }
    HttpServer server(
        [&backend, logRequests](const ServerRequest& request, std::shared_ptr<Responder> responder) {
            if (logRequests) {
                // One write per line, so that it does not interleave with the program's log. The path as it
                // came, percent-encoding and all: how a client encodes its segments is part of what it sends.
                const std::string line =
                    "backend: " + request.method.toStdString() + ' ' + request.rawPath.toStdString() + '\n';
                std::fwrite(line.data(), 1, line.size(), stderr);
                std::fflush(stderr);
            }
            backend.handle(request, std::move(responder));
        },
        tls);
    if (!server.listen(QHostAddress::LocalHost, port)) {
        std::cerr << "cannot listen: " << server.errorString().toStdString() << '\n';
        return 1;
    }
    printLine("PORT " + std::to_string(server.serverPort()));

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (count <= 0) {
            // No more control lines can come: end, or only stop listening for them.
            if (keepRunning)
                input.setEnabled(false);
            else
                QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<size_t>(count));
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.empty())
                continue;
            try {
                printLine(backend.control(Json::parse(line)).dump());
            } catch (const std::exception& error) {
                printLine(Json{{"error", error.what()}}.dump());
            }
        }
    });
    return app.exec();
}
