/*
 * Provides the parts for account tests: a credential store that fails on demand, and a rig that
 * wires the account service to its resolver, identity, client and polling. The rig borrows its
 * preferences and credentials from the caller and records the statuses the service broadcasts.
 * Tests switch failures on between calls, for example after a successful start.
 */
#pragma once

#include "account/api_client.h"
#include "account/client_identity.h"
#include "account/endpoints.h"
#include "account/polling_service.h"
#include "account/velyn_auth_service.h"
#include "fake_backend.h"
#include "fakes.h"
#include "state/account_providers.h"
#include "storage/credential_store.h"

#include <memory>

namespace velyn::test {

// A credential store whose operations can be made to fail.
class FlakyCredentialStore final : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(const QString& key) override {
        co_return co_await memory.read(key);
    }
    QCoro::Task<void> write(const QString& key, const QString& secret) override {
        // The check comes before the write, so a refused write leaves the earlier secret in place;
        // remove works the same way.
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
    // Listening starts in the constructor body, before a test can call init, so the first status
    // broadcast is recorded too.
    AccountRig(QStringList origins, MemoryStringPreferences& preferences, CredentialStore& credentials)
        : resolver(origins, preferences.opener(), std::chrono::milliseconds(300))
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
    // Polling is stopped while all members still exist, since the body of a destructor runs before
    // they are destroyed.
    ~AccountRig() { polling.stop(); }

    // Overall limits on the program's clock, which tests may run fast.
    AccountTimeouts timeouts{std::chrono::milliseconds(400), std::chrono::milliseconds(400),
                             std::chrono::milliseconds(400),
                             TransferLimits{std::chrono::seconds(30), qint64(256) << 10},
                             TransferLimits{std::chrono::seconds(30), qint64(1) << 20}};
    // The declaration order decides the construction order, and each part is handed to ones
    // further down: the resolver to the client, the client to the polling, and all of them to the
    // service.
    FakeDevice device;
    EndpointResolver resolver;
    ClientIdentity identity;
    ApiClient api;
    PollingService polling;
    ClientInfoNotifier clientInfo;
    VelynAuthService service;
    QList<AuthStatus> broadcasts;
    // Declared last and so destroyed first, while the list its listener appends to and the service
    // are still there.
    Subscription subscription;
};

} // namespace velyn::test
