#pragma once

#include <QString>
#include <QtGlobal>

namespace velyn::test {

// Where a profile's one rule sends every connection: straight out (its group also offers DIRECT), or
// through its group of two nodes.
enum class CatchAll { direct, group };

// A profile the stand-in core accepts, with its mixed port, two nodes (node-a, node-b) in one selectable
// group "Proxy", and one rule for every connection.
inline QString profileText(qint64 mixedPort, CatchAll catchAll = CatchAll::direct) {
    const bool direct = catchAll == CatchAll::direct;
    return QStringLiteral("mixed-port: %1\n"
                          "%2"
                          "proxies:\n"
                          "  - {name: node-a, type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, "
                          "password: x}\n"
                          "  - {name: node-b, type: ss, server: 127.0.0.1, port: 2, cipher: aes-128-gcm, "
                          "password: y}\n"
                          "proxy-groups:\n"
                          "  - {name: Proxy, type: select, proxies: [node-a, node-b%3]}\n"
                          "rules:\n"
                          "  - MATCH,%4\n")
        .arg(mixedPort)
        .arg(direct ? QStringLiteral("mode: rule\n") : QString())
        .arg(direct ? QStringLiteral(", DIRECT") : QString())
        .arg(direct ? QStringLiteral("DIRECT") : QStringLiteral("Proxy"));
}

} // namespace velyn::test
