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

// A profile with a little of everything a subscription brings: names in several scripts and with emoji,
// texts that need quoting or escaping, a text over several lines, keys that read as numbers or words,
// nested maps and lists, empty ones, reals and nulls, providers of both kinds, a nested log level, and
// groups and rules naming the nodes.
inline QString representativeProfileText(qint64 mixedPort) {
    return QStringLiteral(
               "mixed-port: %1\n"
               "mode: rule\n"
               "log-level: warning\n"
               "ipv6: false\n"
               "dns:\n"
               "  enable: true\n"
               "  enhanced-mode: fake-ip\n"
               "  nameserver: [https://dns.example.com/dns-query, 223.5.5.5]\n"
               "  fallback: []\n"
               "hosts: {}\n"
               "proxies:\n"
               "  - {name: \"🇭🇰 香港 0001\", type: ss, server: hk.example.net, port: 10001, cipher: "
               "aes-256-gcm, password: \"p\\\"q\\\\r\", udp: true}\n"
               "  - name: \"🇯🇵 日本 0002\"\n"
               "    type: vmess\n"
               "    server: jp.example.net\n"
               "    port: 10002\n"
               "    uuid: 3f0c7a2e-1b4d-4c5e-9a8f-100000000002\n"
               "    alterId: 0\n"
               "    network: ws\n"
               "    ws-opts: {path: /ray, headers: {Host: cdn.example.net}}\n"
               "    skip-cert-verify: false\n"
               "  - name: \"Москва 0003\"\n"
               "    type: trojan\n"
               "    server: ru.example.net\n"
               "    port: 10003\n"
               "    password: \"tab\\there\"\n"
               "    plugin-opts: {mode: websocket, log-level: error, ratio: 0.5, note: ~}\n"
               "    comment: |\n"
               "      first line\n"
               "      second line\n"
               "proxy-groups:\n"
               "  - {name: Proxy, type: select, proxies: [\"🇭🇰 香港 0001\", \"🇯🇵 日本 0002\", "
               "\"Москва 0003\", DIRECT]}\n"
               "  - {name: \"分组 0001\", type: url-test, proxies: [\"🇯🇵 日本 0002\", \"Москва 0003\"], "
               "url: \"https://www.gstatic.com/generate_204\", interval: 300}\n"
               "proxy-providers:\n"
               "  remote: {type: http, url: \"https://sub.example.com/list?token=abc&x=1\", interval: 3600, "
               "health-check: {enable: true, url: \"https://www.gstatic.com/generate_204\", interval: 600}}\n"
               "rule-providers:\n"
               "  local: {type: file, behavior: domain, path: ./rules/local.yaml}\n"
               "extra:\n"
               "  \"123\": number-like key\n"
               "  \"true\": word-like key\n"
               "  \"a: b\": colon key\n"
               "  empty-text: \"\"\n"
               "  real: 1.0\n"
               "  big: 9007199254740993\n"
               "rules:\n"
               "  - DOMAIN-SUFFIX,site1.example.com,Proxy\n"
               "  - DOMAIN-KEYWORD,关键字,分组 0001\n"
               "  - IP-CIDR,10.1.0.0/16,DIRECT,no-resolve\n"
               "  - RULE-SET,local,Proxy\n"
               "  - GEOIP,CN,DIRECT\n"
               "  - MATCH,Proxy\n")
        .arg(mixedPort);
}

} // namespace velyn::test
