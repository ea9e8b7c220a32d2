#pragma once

#include "http_server.h"

#include <nlohmann/json.hpp>

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

using Json = nlohmann::ordered_json;

// How the backend misbehaves for one path (or "*" for every path), for `times` requests or for good.
struct Scenario {
    std::optional<int> status;
    std::optional<QByteArray> body;
    std::optional<QByteArray> contentType;
    QList<QPair<QByteArray, QByteArray>> headers; // added to (or replacing) the normal ones
    bool drop = false;                            // close the connection without an answer
    bool stall = false;                           // never answer
    int delayMs = 0;                              // answer normally, but late
    int dripMs = 0;                               // the body one byte every dripMs
    bool endless = false;                         // a body that never ends, as fast as the client reads
    std::optional<qint64> length;                 // the length an endless body declares (none: no length)
    int times = -1;                               // -1: until cleared
};

// The demo account and the state that tests can change.
struct AccountState {
    QString email = QStringLiteral("demo@velyn.example");
    QString password = QStringLiteral("velyn-demo");
    QString token = QStringLiteral("demo-token-1");
    QString subToken = QStringLiteral("sub-demo");
    bool active = true;
    bool enabled = true;
    qint64 expiresAt = 1893456000; // 2030-01-01
    // The "subscription-userinfo" header of the subscription; none leaves the header out.
    std::optional<QString> usageHeader =
        QStringLiteral("upload=1024; download=2048; total=107374182400; expire=1893456000");
};

class Backend : public QObject {
    Q_OBJECT

public:
    explicit Backend(bool tls, QObject* parent = nullptr);

    void handle(const ServerRequest& request, std::shared_ptr<Responder> responder);
    // One control command (a JSON object); yields the line to print.
    Json control(const Json& command);

private:
    ServerResponse route(const ServerRequest& request);
    ServerResponse login(const ServerRequest& request);
    ServerResponse clientInfo(const ServerRequest& request);
    ServerResponse subscription(const ServerRequest& request);
    ServerResponse ipLookup(const ServerRequest& request);
    std::optional<ServerResponse> requireToken(const ServerRequest& request);
    std::optional<Scenario> takeScenario(const QString& path);
    QString originOf(const ServerRequest& request) const;
    void record(const ServerRequest& request);

    AccountState m_account;
    std::vector<std::pair<QString, Scenario>> m_scenarios;
    Json m_requests = Json::array();
    Json m_pollReply;
    Json m_versionReply;
    QByteArray m_subscriptionYaml;
    // The shop: "plans", "order" (with "paid_after_checks"), "invite" and "withdraw", from the fixture.
    Json m_shop;
    int m_orderChecks = 0;
    bool m_tls; // the addresses that the backend hands out use https
};
