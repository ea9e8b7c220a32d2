#pragma once

#include "common/lifetime.h"
#include "storage/string_preferences.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velyn {

// The origins built into the program, the default first: the service's own site (a build setting).
const QStringList& builtInOrigins();
// The service's site origin, which the site links and the fallback purchase address use.
QString siteOrigin();

// `address` with scheme and host (and the port, when `origin` names one) of `origin`; path, query and
// fragment stay. A bare path becomes an address under `origin`; unparseable input comes back unchanged.
QString rewriteOrigin(const QString& address, const QString& origin);
// scheme "://" host, with ":" port only when the port is not the scheme's default; empty without scheme
// or host.
QString originOf(const QUrl& uri);

// The backend's origin in use, with failover across the built-in origins. One process-wide object; tests
// make their own with loopback origins.
class EndpointResolver {
public:
    EndpointResolver(QStringList origins, StringPreferencesOpener openPreferences,
                     std::chrono::milliseconds probeTimeout = std::chrono::seconds(5));
    ~EndpointResolver() { m_lifetime.end(); }
    EndpointResolver(const EndpointResolver&) = delete;
    EndpointResolver& operator=(const EndpointResolver&) = delete;

    static EndpointResolver& instance();

    // Takes over the last good origin from the store and starts the probe without waiting for it.
    QCoro::Task<void> init();
    // Asks every origin at once; the first to answer with any status wins and is marked good.
    QCoro::Task<std::optional<QString>> probeFastest();

    // Whether a probe started here is still waiting for its outcome (every origin failed, or one answered).
    bool isProbing() const { return m_probesUnderWay > 0; }
    QString current() const { return m_current; }
    const QStringList& origins() const { return m_origins; }
    // `current` first, then the other origins in built-in order.
    QStringList ordered() const;
    void markGood(const QString& origin);

    // Runs `request` against each origin in turn while it fails to reach them; any other failure, and any
    // answer whatever its status, ends the round. Pass a named callable: GCC 12 destroys a capturing lambda
    // twice when it is a temporary inside a co_await expression.
    template <typename Request> auto runWithFailover(Request request) -> decltype(request(QString()));

    // Whether a failure means the origin could not be reached.
    static bool isConnectionError(const std::exception& error);
    static bool isConnectionError(std::exception_ptr error);

private:
    QStringList m_origins;
    StringPreferencesOpener m_openPreferences;
    std::chrono::milliseconds m_probeTimeout;
    QString m_current;
    StringPreferences* m_preferences = nullptr;
    int m_probesUnderWay = 0;
    // A probe still running when the resolver goes (tests make many) must not touch it.
    OwnerLifetime m_lifetime;
};

class AllOriginsUnreachable : public std::runtime_error {
public:
    AllOriginsUnreachable()
        : std::runtime_error("All Supabase origins unreachable") {}
};

template <typename Request>
auto EndpointResolver::runWithFailover(Request request) -> decltype(request(QString())) {
    std::exception_ptr lastError;
    for (const QString& origin : ordered()) {
        std::exception_ptr failure;
        try {
            auto value = co_await request(origin);
            markGood(origin);
            co_return value;
        } catch (...) {
            failure = std::current_exception();
        }
        lastError = failure;
        if (!isConnectionError(failure)) {
            markGood(origin);
            std::rethrow_exception(failure);
        }
    }
    if (lastError)
        std::rethrow_exception(lastError);
    throw AllOriginsUnreachable();
}

} // namespace velyn
