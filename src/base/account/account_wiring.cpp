/*
 * Builds the account side's shared objects on first use and connects them to the preferences store
 * and the device information. The resolver and the client identity both read their stored values
 * through accountPreferences, and the API client is built over the resolver. The device source can
 * be installed later than the identity is built, because InstalledDevice looks it up on each call.
 */
#include "account/account_wiring.h"
#include "account/api_client.h"
#include "account/client_identity.h"
#include "account/endpoints.h"
#include "common/identifiers.h"
#include "storage/credential_store.h"
#include "storage/preferences.h"

#include "buildconfig.h"

#include <stdexcept>

namespace velyn {

namespace {

// The account's keys in the program's preferences store.
class PreferencesStrings final : public StringPreferences {
public:
    explicit PreferencesStrings(KeyValueStore& store)
        : m_store(store) {}

    std::optional<QString> getString(const QString& key) const override { return m_store.getString(key); }
    void setString(const QString& key, const QString& value) override { m_store.setString(key, value); }
    void remove(const QString& key) override { m_store.remove(key); }

private:
    KeyValueStore& m_store;
};

// A machine whose device information nobody has wired in yet: no hardware identifier, no version.
class UnknownDevice final : public DeviceInfoSource {
public:
    QCoro::Task<std::optional<QString>> deviceIdentifier() override { co_return std::nullopt; }
    QCoro::Task<int> majorVersion() override {
        // The co_return after this is never reached, but it makes the function a coroutine, so the
        // exception is kept in the task and surfaces at co_await, not at the call.
        throw std::runtime_error("device information unavailable");
        co_return 0;
    }
};

// Returns the slot itself, so that setDeviceInfoSource can assign through it and InstalledDevice
// sees the latest pointer.
DeviceInfoSource*& installedDevice() {
    static DeviceInfoSource* device = nullptr;
    return device;
}

// Asks whichever source is installed when the identity is computed.
class InstalledDevice final : public DeviceInfoSource {
public:
    QCoro::Task<std::optional<QString>> deviceIdentifier() override {
        co_return co_await source().deviceIdentifier();
    }
    QCoro::Task<int> majorVersion() override { co_return co_await source().majorVersion(); }

private:
    static DeviceInfoSource& source() {
        static UnknownDevice unknown;
        return installedDevice() ? *installedDevice() : unknown;
    }
};

} // namespace

StringPreferencesOpener accountPreferences() {
    return []() -> QCoro::Task<StringPreferences*> {
        static std::unique_ptr<PreferencesStrings> strings;
        KeyValueStore* store = co_await preferences().sharedStore();
        if (!store)
            co_return nullptr;
        // The adapter is made once, after the first successful open, and shared by later calls. A
        // failed open is not remembered here, so the next call asks for the store again.
        if (!strings)
            strings = std::make_unique<PreferencesStrings>(*store);
        co_return strings.get();
    };
}

// The pointer is borrowed and must stay valid while installed; null brings the UnknownDevice
// fallback back.
void setDeviceInfoSource(DeviceInfoSource* source) {
    installedDevice() = source;
}

EndpointResolver& EndpointResolver::instance() {
    static EndpointResolver resolver(builtInOrigins(), accountPreferences());
    return resolver;
}

ClientIdentity& clientIdentity() {
    // Declared before identity, which refers to it: statics of one function are destroyed in
    // reverse order, so identity goes first.
    static InstalledDevice device;
    static ClientIdentity identity(
        device, accountPreferences(), [] { return Ids::uuidV4(); },
        [] { return std::optional<QString>(QString::fromUtf8(build::version)); });
    return identity;
}

// This only ties the client to the shared resolver; init must still run before client() can be
// used.
ApiClient& ApiClient::instance() {
    static ApiClient client(EndpointResolver::instance());
    return client;
}

} // namespace velyn
