#pragma once

#include "account/auth_service.h"
#include "account/client_identity.h"
#include "storage/string_preferences.h"

#include <QHash>

#include <stdexcept>

namespace velyn::test {

// The preferences store in memory, which can be told to be unopenable or to refuse writes.
class MemoryStringPreferences final : public StringPreferences {
public:
    std::optional<QString> getString(const QString& key) const override {
        if (failReads)
            throw std::runtime_error("preferences unreadable");
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<QString>(*it);
    }
    void setString(const QString& key, const QString& value) override {
        if (failWrites)
            throw std::runtime_error("preferences read-only");
        ++writes;
        values.insert(key, value);
    }
    void remove(const QString& key) override {
        if (failWrites)
            throw std::runtime_error("preferences read-only");
        values.remove(key);
    }

    StringPreferencesOpener opener() {
        return [this]() -> QCoro::Task<StringPreferences*> {
            if (failOpen)
                throw std::runtime_error("preferences cannot be opened");
            co_return this;
        };
    }

    QHash<QString, QString> values;
    bool failOpen = false;
    bool failReads = false;
    bool failWrites = false;
    int writes = 0;
};

class FakeDevice final : public DeviceInfoSource {
public:
    QCoro::Task<std::optional<QString>> deviceIdentifier() override {
        ++identifierQueries;
        co_return identifier;
    }
    QCoro::Task<int> majorVersion() override {
        if (!version)
            throw std::runtime_error("no device information");
        co_return *version;
    }

    std::optional<QString> identifier;
    std::optional<int> version;
    int identifierQueries = 0;
};

// An account with a fixed user whose sign-outs are counted.
class FakeAuthService final : public AuthService {
public:
    AuthStatus status() const override {
        return signedIn ? AuthStatus::authenticated : AuthStatus::unauthenticated;
    }
    std::optional<AuthUser> user() const override {
        if (!signedIn)
            return std::nullopt;
        AuthUser user;
        user.email = QStringLiteral("demo@velyn.example");
        user.accessToken = token;
        return user;
    }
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
