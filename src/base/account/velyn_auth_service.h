#pragma once

#include "account/api_client.h"
#include "account/auth_service.h"
#include "common/lifetime.h"
#include "common/notifier.h"
#include "storage/string_preferences.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velyn {

class ClientIdentity;
class ClientInfoNotifier;
class CredentialStore;
class EndpointResolver;
class HttpClient;
class PollingService;

// The credential-store item of the session.
inline constexpr const char* kSessionCredentialKey = "velyn_auth_user";

// The path of an order's status under "/api/client", with the order number as one encoded path segment.
QString orderPath(const QString& orderNumber);

// The client's account: restores the stored session at start, signs in and out, fetches the client
// information and the subscription, and runs the authenticated calls of the screens. Every request goes
// through the endpoint failover with the client's user agent.
class VelynAuthService : public AuthService {
public:
    struct Parts {
        EndpointResolver& resolver;
        ClientIdentity& identity;
        ApiClient& api;
        PollingService& polling;
        ClientInfoNotifier& clientInfo;
        CredentialStore& credentials;
        StringPreferencesOpener preferences;
        AccountTimeouts timeouts = {};
        std::function<QString()> userAgent; // the client's user agent, read when a client is made
    };

    explicit VelynAuthService(Parts parts);
    ~VelynAuthService() override;

    static VelynAuthService& instance();

    // Restores the stored session once; a second call, also during the first, returns at once.
    QCoro::Task<void> init();

    AuthStatus status() const override { return m_status; }
    std::optional<AuthUser> user() const override { return m_user; }

    // Every status broadcast after the listener subscribed, delivered from the event loop in order.
    using StatusListener = std::function<void(AuthStatus)>;
    [[nodiscard]] Subscription listen(StatusListener listener);

    QCoro::Task<bool> login(QString email, QString password) override;
    QCoro::Task<void> logout() override;
    QCoro::Task<ClientInfo> fetchClientInfo() override;
    QCoro::Task<Json> clientApi(QByteArray method, QString path,
                                std::optional<Json> body = std::nullopt) override;
    QCoro::Task<std::optional<SubscriptionResponse>> fetchSubscription() override;
    QCoro::Task<void> refreshSession() override { co_return; }

    // The "expire" value of a "subscription-userinfo" header; 0 when there is none or it is no number.
    static qint64 parseExpire(const QString& header);
    // The reply's "message" when it is a text, else the fallback.
    static QString messageOf(const Json& data, const QString& fallback);

private:
    std::shared_ptr<HttpClient> newClient(const TransferLimits& limits) const;
    QByteArray bearer() const; // the signed-in user's "Authorization" header
    QCoro::Task<void> applySession(QString token, QString email);
    QCoro::Task<void> restore();
    void broadcast();

    Parts m_parts;
    AuthStatus m_status = AuthStatus::unknown;
    std::optional<AuthUser> m_user;
    bool m_started = false;
    std::shared_ptr<std::vector<std::pair<quint64, StatusListener>>> m_listeners;
    quint64 m_nextListener = 0;
    OwnerLifetime m_lifetime; // last: ends first
};

// Starts the process-wide account service (origin, identity, API client, stored session).
QCoro::Task<void> initAuthService();

} // namespace velyn
