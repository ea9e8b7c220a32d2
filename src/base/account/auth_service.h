#pragma once

#include "account/account_models.h"
#include "common/json.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace velyn {

// The client's account as the rest of the program sees it; its one implementation is VelynAuthService.
class AuthService {
public:
    virtual ~AuthService() = default;

    virtual AuthStatus status() const = 0;
    // The signed-in user; none when signed out.
    virtual std::optional<AuthUser> user() const = 0;

    // True on success; fails with a UserFacingError.
    virtual QCoro::Task<bool> login(QString email, QString password) = 0;
    // Makes no backend request; always ends signed out.
    virtual QCoro::Task<void> logout() = 0;
    // Fails with a SubscriptionException.
    virtual QCoro::Task<ClientInfo> fetchClientInfo() = 0;
    // An authenticated request under "/api/client"; yields the reply's JSON object; fails with a
    // UserFacingError.
    virtual QCoro::Task<Json> clientApi(QByteArray method, QString path,
                                        std::optional<Json> body = std::nullopt) = 0;
    // Nothing when no user is signed in; fails with a SubscriptionException.
    virtual QCoro::Task<std::optional<SubscriptionResponse>> fetchSubscription() = 0;
    // The token-refresh step of the API client; the session has no refresh, so this changes nothing.
    virtual QCoro::Task<void> refreshSession() = 0;
};

} // namespace velyn
