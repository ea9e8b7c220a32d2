#pragma once

#include "account/endpoints.h"
#include "account/http_client.h"

#include <chrono>
#include <functional>
#include <memory>

namespace velyn {

class AuthService;

// Time limits of the account's HTTP clients.
struct AccountTimeouts {
    std::chrono::milliseconds connect = std::chrono::seconds(6);
    std::chrono::milliseconds send = std::chrono::seconds(20);
    std::chrono::milliseconds receive = std::chrono::seconds(25);
    // The overall limits of an API reply and of a subscription download.
    TransferLimits api = TransferLimits::apiReply();
    TransferLimits subscription = TransferLimits::download();
};

// Request extras of the API client.
inline constexpr const char* kFailoverTriedExtra = "x-failover-tried";
inline constexpr const char* kIsRetryExtra = "x-is-retry";

// The one HTTP client that carries the account's standing checks. Its stages run in this order on every
// request: failover (to the origin in use, and on to the next untried origin when one cannot be reached),
// token (user agent and bearer token), account state (403 banned, 203 expired, still delivered to the
// caller), session expiry (a 401 signs out, or is resent once). Every status is an answer.
class ApiClient {
public:
    using UserAgentSource = std::function<QString()>;

    explicit ApiClient(EndpointResolver& resolver, AccountTimeouts timeouts = {},
                       UserAgentSource userAgent = nullptr);
    ~ApiClient();

    static ApiClient& instance();

    // Makes the client, based at the origin in use followed by "/api/client". Fails when called twice.
    void init(AuthService& service);
    bool isInitialised() const { return static_cast<bool>(m_client); }

    // The client; fails before init.
    const std::shared_ptr<HttpClient>& client() const;

    // Installed by the controller; called on a 403 (banned) or 203 (expired) answer.
    std::function<void()> onBanned;
    std::function<void()> onExpired;

private:
    EndpointResolver& m_resolver;
    AccountTimeouts m_timeouts;
    UserAgentSource m_userAgent;
    std::shared_ptr<HttpClient> m_client;
};

} // namespace velyn
