/*
 * Keeps track of which of the service's origins to use, and holds helpers that rewrite or extract
 * origins. EndpointResolver starts with the first origin, init replaces it with a stored one if
 * there is one, and a detached probe then races them all. The probe's winner goes through
 * markGood, as does the origin that ends a runWithFailover round with an answer or a failure other
 * than a connection error. Whether such a round moves on to the next origin is decided by
 * isConnectionError.
 */
#include "account/endpoints.h"
#include "storage/preferences.h"

#include "account/http_client.h"
#include "buildconfig.h"
#include "common/detached.h"

#include "common/completer.h"

namespace velyn {

const QStringList& builtInOrigins() {
    static const QStringList origins{QString::fromUtf8(build::siteOrigin)};
    return origins;
}

QString siteOrigin() {
    return builtInOrigins().first();
}

namespace {

// Strict mode rejects malformed text instead of repairing it, so rewriteOrigin hands such an
// address back untouched.
std::optional<QUrl> parseAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The -1 for other schemes equals no real port, so originOf keeps an explicit port there.
int defaultPort(const QString& scheme) {
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    return -1;
}

} // namespace

QString rewriteOrigin(const QString& address, const QString& origin) {
    const auto target = parseAddress(address);
    const auto source = parseAddress(origin);
    if (!target || !source)
        return address;
    QUrl rewritten = *target;
    rewritten.setScheme(source->scheme());
    rewritten.setHost(source->host());
    // Without a port in the origin, the address keeps its own: 8080 stays 8080 under the new host.
    if (source->port() != -1)
        rewritten.setPort(source->port());
    // A URL with a host needs a path that is empty or starts with a slash; otherwise QUrl treats
    // it as invalid and toString gives an empty string.
    if (!rewritten.path().isEmpty() && !rewritten.path().startsWith(QLatin1Char('/')))
        rewritten.setPath(QLatin1Char('/') + rewritten.path());
    return rewritten.toString(QUrl::FullyEncoded);
}

QString originOf(const QUrl& uri) {
    if (uri.scheme().isEmpty() || uri.host().isEmpty())
        return {};
    QString origin = uri.scheme() + QStringLiteral("://") + uri.host(QUrl::FullyEncoded);
    const int port = uri.port(-1);
    // For https, 443 is dropped and 8443 is kept, so equal origins compare equal as text.
    if (port != -1 && port != defaultPort(uri.scheme()))
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}

// The origin in use is read from the member list, already filled because it is declared earlier.
// An empty list gives an empty string here, which ordered() leaves out.
EndpointResolver::EndpointResolver(QStringList origins, StringPreferencesOpener openPreferences,
                                   std::chrono::milliseconds probeTimeout)
    : m_origins(std::move(origins))
    , m_openPreferences(std::move(openPreferences))
    , m_probeTimeout(probeTimeout)
    , m_current(m_origins.value(0)) {}

QCoro::Task<void> EndpointResolver::init() {
    try {
        m_preferences = m_openPreferences ? co_await m_openPreferences() : nullptr;
        if (m_preferences) {
            const auto stored =
                m_preferences->getString(QString::fromLatin1(PreferenceKeys::endpointLastGood));
            // A stored origin that is no longer in the list is ignored.
            if (stored && m_origins.contains(*stored))
                m_current = *stored;
        }
    } catch (...) {
        // A store that cannot be opened or read leaves the default origin; nothing is stored later either.
    }
    // The lambda captures nothing and takes the resolver as a parameter, which the coroutine frame
    // copies; a capture would be gone with the temporary lambda once the coroutine suspends.
    runDetached(
        [](EndpointResolver* resolver) -> QCoro::Task<void> { co_await resolver->probeFastest(); }(this),
        QStringLiteral("probeFastest"));
}

namespace {

using ProbeOutcome = Completer<std::optional<QString>>;

// Takes its arguments by value because it runs detached and may outlive both the loop that started
// it and the resolver.
QCoro::Task<void> probeOne(QString origin, std::chrono::milliseconds limit, ProbeOutcome outcome,
                           std::shared_ptr<int> remaining) {
    HttpClientOptions options;
    options.connectTimeout = options.sendTimeout = options.receiveTimeout = limit;
    TransferLimits::apiReply().applyTo(options);
    // Even a 401 proves that the origin answers; under the default check it would throw and lose
    // the race.
    options.validateStatus = &HttpClientOptions::acceptEveryStatus;
    const auto client = HttpClient::create(options);
    try {
        co_await client->fetch(client->newRequest("GET", origin + QStringLiteral("/api/client/me")));
        outcome.complete(origin);
    } catch (const std::exception&) {
        // An origin that does not answer simply loses the race.
    }
    client->close();
    // With two origins that both fail, the count goes 2, 1, 0 and the second failure reports that
    // there is no winner. The last probe also gets here after another has won, so the first
    // completion has to be the one that counts.
    if (--*remaining == 0)
        outcome.complete(std::nullopt);
}

} // namespace

QCoro::Task<std::optional<QString>> EndpointResolver::probeFastest() {
    ProbeOutcome outcome;
    ++m_probesUnderWay;
    auto remaining = std::make_shared<int>(static_cast<int>(m_origins.size()));
    if (m_origins.isEmpty())
        outcome.complete(std::nullopt);
    for (const QString& origin : m_origins)
        runDetached(probeOne(origin, m_probeTimeout, outcome, remaining), QStringLiteral("probe"));
    // Taken before the wait, because the resolver may be destroyed during it; after that not even
    // the probe counter may be touched.
    const LifetimeWatch alive = m_lifetime.watch();
    const std::optional<QString> winner = co_await outcome;
    if (!alive.alive())
        co_return winner;
    --m_probesUnderWay;
    if (winner)
        markGood(*winner);
    co_return winner;
}

// With origins A, B, C and B in use, the order is B, A, C.
QStringList EndpointResolver::ordered() const {
    QStringList list;
    if (!m_current.isEmpty())
        list << m_current;
    for (const QString& origin : m_origins) {
        if (origin != m_current)
            list << origin;
    }
    return list;
}

void EndpointResolver::markGood(const QString& origin) {
    // runWithFailover calls this after every answer, so an unchanged origin returns early and
    // causes no write to the store.
    if (!m_origins.contains(origin) || origin == m_current)
        return;
    m_current = origin;
    if (!m_preferences)
        return;
    try {
        m_preferences->setString(QString::fromLatin1(PreferenceKeys::endpointLastGood), origin);
    } catch (...) {
        // Only a hint for the next start; the origin in use has changed either way.
    }
}

bool EndpointResolver::isConnectionError(const std::exception& error) {
    const auto mentions = [](const QString& text, std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(),
                           [&text](const char* word) { return text.contains(QLatin1String(word)); });
    };
    if (const auto* http = dynamic_cast<const HttpException*>(&error)) {
        switch (http->kind()) {
        case HttpFailureKind::connectionTimeout:
        // Timeouts after the connection was made count as well, so a slow origin also moves the
        // round on to the next one.
        case HttpFailureKind::sendTimeout:
        case HttpFailureKind::receiveTimeout:
        case HttpFailureKind::tooSlow:
        case HttpFailureKind::connectionError:
            return true;
        case HttpFailureKind::tooLarge:
        case HttpFailureKind::badCertificate:
        case HttpFailureKind::badResponse:
        case HttpFailureKind::cancel:
            return false;
        case HttpFailureKind::unknown: {
            // The underlying text takes precedence, and the match is case-sensitive, hence both
            // spellings of "connection". An "Invalid address" failure has no underlying text and
            // matches nothing, so it ends the round.
            const QString text = !http->underlying().isEmpty() ? http->underlying() : http->message();
            return mentions(text, {"SocketException", "HandshakeException", "Connection", "connection"});
        }
        }
        return false;
    }
    // Other exceptions need one of the two specific words; a mere mention of a connection is not
    // enough.
    return mentions(QString::fromUtf8(error.what()), {"SocketException", "HandshakeException"});
}

// Rethrowing recovers the concrete type that the other overload tests for. A null pointer, or
// something not derived from std::exception, counts as no connection error.
bool EndpointResolver::isConnectionError(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return isConnectionError(failure);
    } catch (...) {
    }
    return false;
}

} // namespace velyn
