/*
 * Stands in for the account service without any network: a test sets `signedIn` and `token`, hands
 * the object to the code under test, and reads the counters afterwards.
 */
#pragma once

#include "account/auth_service.h"
#include "support/account_service_rig.h"

#include <QHash>

#include <stdexcept>

namespace velyn::test {

// An account with a fixed user whose sign-outs are counted.
class FakeAuthService final : public AuthService {
public:
    // Derived from the same flag as `user()`, so the two cannot disagree.
    AuthStatus status() const override {
        return signedIn ? AuthStatus::authenticated : AuthStatus::unauthenticated;
    }
    std::optional<AuthUser> user() const override {
        if (!signedIn)
            return std::nullopt;
        AuthUser user;
        user.email = QStringLiteral("demo@velyn.example");
        // Read at each call: a token the test changes shows up in the next `user()`.
        user.accessToken = token;
        return user;
    }
    // Leaves `signedIn` alone, so after `logout()` the user stays absent until the test sets the
    // flag again.
    QCoro::Task<bool> login(QString, QString) override { co_return true; }
    QCoro::Task<void> logout() override {
        ++logouts;
        signedIn = false;
        co_return;
    }
    QCoro::Task<ClientInfo> fetchClientInfo() override { co_return ClientInfo(); }
    QCoro::Task<Json> clientApi(QByteArray, QString, std::optional<Json>) override {
        co_return Json::object();
    }
    QCoro::Task<std::optional<SubscriptionResponse>> fetchSubscription() override { co_return std::nullopt; }
    QCoro::Task<void> refreshSession() override {
        ++refreshes;
        co_return;
    }

    bool signedIn = true;
    QString token = QStringLiteral("demo-token-1");
    int logouts = 0;
    int refreshes = 0;
};

} // namespace velyn::test
