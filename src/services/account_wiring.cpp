/*
 * Builds the process-wide endpoint resolver, client identity and API client, each as a
 * function-local static made on first use. The client is built on the resolver.
 */
#include "common/api_client.h"
#include "common/client_identity.h"
#include "common/endpoints.h"

#include "buildconfig.h"

#include <QUuid>

#include <stdexcept>

namespace velyn {

namespace {

// Until the preferences store is wired in, the account side keeps nothing between runs.
StringPreferencesOpener accountPreferences() {
    return []() -> QCoro::Task<StringPreferences*> { co_return nullptr; };
}

class UnknownDevice final : public DeviceInfoSource {
public:
    QCoro::Task<std::optional<QString>> deviceIdentifier() override { co_return std::nullopt; }
    QCoro::Task<int> majorVersion() override {
        throw std::runtime_error("device information unavailable");
        // Never reached, but it makes the function a coroutine: the exception is kept in the task
        // and surfaces at co_await, not at the call.
        co_return 0;
    }
};

} // namespace

EndpointResolver& EndpointResolver::instance() {
    static EndpointResolver resolver(builtInOrigins(), accountPreferences());
    return resolver;
}

ClientIdentity& clientIdentity() {
    // Declared before identity, so it is destroyed after it.
    static UnknownDevice device;
    static ClientIdentity identity(
        device, accountPreferences(), [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); },
        [] { return std::optional<QString>(QString::fromUtf8(build::version)); });
    return identity;
}

ApiClient& ApiClient::instance() {
    static ApiClient client(EndpointResolver::instance());
    return client;
}

} // namespace velyn
