// The start sequence with the demo account signed in, against the stand-in backend and the stand-in core.

#include "controller/app_harness.h"

#include "account/api_client.h"
#include "account/client_identity.h"
#include "account/endpoints.h"
#include "account/polling_service.h"
#include "account/velyn_auth_service.h"
#include "state/account_providers.h"
#include "storage/credential_store.h"

#include <QHash>
#include <QProcess>

namespace velyn::test {
namespace {

// The stand-in backend on an ephemeral loopback port.
class StandInBackend {
public:
    StandInBackend() {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(VELYN_FAKE_BACKEND), QStringList{});
        EXPECT_TRUE(m_process.waitForStarted(5000));
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
        }
        const QByteArray first = m_process.readLine().trimmed();
        EXPECT_TRUE(first.startsWith("PORT ")) << first.toStdString();
        m_origin = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(first.mid(5));
    }
    ~StandInBackend() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }

    const QString& origin() const { return m_origin; }

private:
    QProcess m_process;
    QString m_origin;
};

class MapPreferences final : public StringPreferences {
public:
    std::optional<QString> getString(const QString& key) const override {
        const auto it = m_values.find(key);
        return it == m_values.end() ? std::nullopt : std::optional<QString>(*it);
    }
    void setString(const QString& key, const QString& value) override { m_values.insert(key, value); }
    void remove(const QString& key) override { m_values.remove(key); }

    StringPreferencesOpener opener() {
        return [this]() -> QCoro::Task<StringPreferences*> { co_return this; };
    }

private:
    QHash<QString, QString> m_values;
};

class Machine final : public DeviceInfoSource {
public:
    QCoro::Task<std::optional<QString>> deviceIdentifier() override { co_return QStringLiteral("HW-1"); }
    QCoro::Task<int> majorVersion() override { co_return 14; }
};

// One run of the account service over stores that outlive it: a second one is the next start.
struct Account {
    Account(const QString& origin, MapPreferences& preferences, CredentialStore& credentials)
        : resolver(QStringList{origin}, preferences.opener(), std::chrono::milliseconds(500))
        , identity(
              machine, preferences.opener(), [] { return QStringLiteral("test-uuid"); },
              [] { return std::optional<QString>(QStringLiteral("1.0.0")); })
        , api(resolver, timeouts)
        , polling(api)
        , service(VelynAuthService::Parts{resolver, identity, api, polling, clientInfo, credentials,
                                          preferences.opener(), timeouts,
                                          [] { return QStringLiteral("Velyn"); }}) {}
    ~Account() { polling.stop(); }

    AccountTimeouts timeouts{std::chrono::seconds(2), std::chrono::seconds(2), std::chrono::seconds(2)};
    Machine machine;
    EndpointResolver resolver;
    ClientIdentity identity;
    ApiClient api;
    PollingService polling;
    ClientInfoNotifier clientInfo;
    VelynAuthService service;
};

TEST(StartSequenceSignedIn, TheDemoAccountsStartEndsWithStartUpComplete) {
    StandInBackend backend;
    MapPreferences preferences;
    MemoryCredentialStore credentials;
    {
        Account first(backend.origin(), preferences, credentials);
        await(first.service.init());
        ASSERT_TRUE(
            await(first.service.login(QStringLiteral("demo@velyn.example"), QStringLiteral("velyn-demo"))));
    }

    // The next start: the account service restores the stored session while the core connects.
    Account account(backend.origin(), preferences, credentials);
    ControllerHarness::Setup setup;
    setup.start.startAccountService = [&account]() -> QCoro::Task<void> { co_await account.service.init(); };
    ControllerHarness harness(setup);
    await(harness.app.attach(harness.ref()));

    EXPECT_TRUE(harness.ref().read(initProvider));
    EXPECT_EQ(account.service.status(), AuthStatus::authenticated);
    ASSERT_TRUE(account.service.user().has_value());
    EXPECT_EQ(harness.coreStatus(), CoreStatus::connected);
}

} // namespace
} // namespace velyn::test
