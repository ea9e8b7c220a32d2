#pragma once

// One account service with everything it uses, over stores in memory: shared by the account tests and by
// the controller's tests that sign in against the stand-in backend.

#include "account/api_client.h"
#include "account/client_identity.h"
#include "account/endpoints.h"
#include "account/polling_service.h"
#include "account/velyn_auth_service.h"
#include "state/account_providers.h"
#include "storage/credential_store.h"
#include "storage/string_preferences.h"

#include <QHash>

#include <chrono>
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

// A credential store whose operations can be made to fail.
class FlakyCredentialStore final : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(const QString& key) override {
        co_return co_await memory.read(key);
    }
    QCoro::Task<void> write(const QString& key, const QString& secret) override {
        if (failWrites)
            throw CredentialStoreError(QStringLiteral("access refused"));
        co_await memory.write(key, secret);
    }
    QCoro::Task<void> remove(const QString& key) override {
        if (failRemoves)
            throw CredentialStoreError(QStringLiteral("access refused"));
        co_await memory.remove(key);
    }

    MemoryCredentialStore memory;
    bool failWrites = false;
    bool failRemoves = false;
};

// One account service with everything it uses, against the given origins; the stores outlive it, so a
// second one made over them is a restart.
struct AccountRig {
    // Limits far beyond what the stand-in backend on loopback takes, even on a machine busy with a build and
    // parallel test runs: only a server that never answers meets them.
    static AccountTimeouts patientLimits() {
        return AccountTimeouts{std::chrono::seconds(30), std::chrono::seconds(30), std::chrono::seconds(30),
                               TransferLimits{std::chrono::seconds(30), qint64(256) << 10},
                               TransferLimits{std::chrono::seconds(30), qint64(1) << 20}};
    }

    // The patient limits with a short wait for an answer: for a request that the server takes and never
    // answers, whose wait is the only one that can run out. Everything else goes through a patient rig.
    static AccountTimeouts shortAnswerWait() {
        AccountTimeouts limits = patientLimits();
        limits.receive = std::chrono::milliseconds(300);
        return limits;
    }

    AccountRig(QStringList origins, MemoryStringPreferences& preferences, CredentialStore& credentials,
               AccountTimeouts limits = patientLimits(),
               std::chrono::milliseconds probeLimit = std::chrono::seconds(30))
        : timeouts(limits)
        , resolver(origins, preferences.opener(), probeLimit)
        , identity(
              device, preferences.opener(), [] { return QStringLiteral("rig-uuid"); },
              [] { return std::optional<QString>(QStringLiteral("1.0.0")); })
        , api(resolver, timeouts)
        , polling(api)
        , service(VelynAuthService::Parts{resolver, identity, api, polling, clientInfo, credentials,
                                          preferences.opener(), timeouts,
                                          [this] { return identity.userAgent(); }}) {
        device.identifier = QStringLiteral("HW-1");
        device.version = 14;
        subscription = service.listen([this](AuthStatus status) { broadcasts << status; });
    }
    ~AccountRig() { polling.stop(); }

    AccountTimeouts timeouts;
    FakeDevice device;
    EndpointResolver resolver;
    ClientIdentity identity;
    ApiClient api;
    PollingService polling;
    ClientInfoNotifier clientInfo;
    VelynAuthService service;
    QList<AuthStatus> broadcasts;
    Subscription subscription;
};

} // namespace velyn::test
