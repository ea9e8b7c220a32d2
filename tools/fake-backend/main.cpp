// The stand-in backend. Prints "PORT <n>" once it listens, then answers one JSON line for every JSON
// control line on its standard input; it ends when its standard input closes.
//
//   velyn-fake-backend [--port N] [--https --ca-out FILE]

#include "backend.h"
#include "certificates.h"
#include "http_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslKey>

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
    HttpServer server(
        [&backend](const ServerRequest& request, std::shared_ptr<Responder> responder) {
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
        if (count <= 0) {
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
