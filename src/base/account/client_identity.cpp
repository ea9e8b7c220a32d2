/*
 * Builds the user agent that identifies this client to the backend, and tags site links with their
 * source. The init step gathers what has to be awaited, a hashed device identifier and the macOS
 * major version, and keeps both in members. The user agent is then joined from whatever is there
 * without waiting, so it can also be asked for before init or after a failed one.
 */
#include "account/client_identity.h"
#include "storage/preferences.h"

#include <QCryptographicHash>

namespace velyn {

ClientIdentity::ClientIdentity(DeviceInfoSource& device, StringPreferencesOpener openPreferences,
                               UuidSource makeUuid, VersionSource packageVersion)
    : m_device(device)
    , m_openPreferences(std::move(openPreferences))
    , m_makeUuid(std::move(makeUuid))
    , m_packageVersion(std::move(packageVersion)) {}

// Keeping 12 of the 64 digits leaves 48 bits: enough to tell devices apart, while the raw seed
// stays out of the user agent.
QString ClientIdentity::shortDigest(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
}

// Yields the raw seed, which init hashes. An exception from the device source skips the random
// fallback and ends in init's catch.
QCoro::Task<std::optional<QString>> ClientIdentity::readDeviceSeed() {
    const auto hardware = co_await m_device.deviceIdentifier();
    if (hardware && !hardware->isEmpty())
        co_return hardware;

    // No hardware identifier: a random one, made once and kept for good.
    StringPreferences* preferences = co_await m_openPreferences();
    if (!preferences)
        co_return std::nullopt;
    const QString key = QString::fromLatin1(PreferenceKeys::deviceId);
    auto stored = preferences->getString(key);
    if (stored && !stored->isEmpty())
        co_return stored;
    const QString made = m_makeUuid();
    // Stored before it is returned: if the write throws, init keeps no identifier, rather than one
    // that the next start could not repeat.
    preferences->setString(key, made);
    co_return made;
}

QCoro::Task<void> ClientIdentity::init() {
    if (!m_deviceId) {
        try {
            if (const auto seed = co_await readDeviceSeed())
                m_deviceId = shortDigest(*seed);
        } catch (...) {
            // Without an identifier the user agent says "unknown"; nothing else depends on it.
        }
    }
    // Has its own try block, so a failed identifier does not cost the version. A later call
    // retries only what is still empty.
    if (!m_macVersion) {
        try {
            m_macVersion = co_await m_device.majorVersion();
        } catch (...) {
        }
    }
}

// With no package version and nothing filled in by init, this gives "Velyn/0 (macOS)
// Device/unknown".
QString ClientIdentity::userAgent() const {
    QString agent =
        QStringLiteral("Velyn/") + m_packageVersion().value_or(QStringLiteral("0")) + QStringLiteral(" (");
    agent +=
        m_macVersion ? QStringLiteral("macOS ") + QString::number(*m_macVersion) : QStringLiteral("macOS");
    agent += QStringLiteral(") Device/") + m_deviceId.value_or(QStringLiteral("unknown"));
    return agent;
}

QCoro::Task<void> initClientIdentity() {
    co_await clientIdentity().init();
}

QString clientUserAgent() {
    return clientIdentity().userAgent();
}

QString withAppSrc(const QString& link) {
    if (link.contains(QLatin1String("src=")))
        return link;
    // The parameters must go before the fragment, which is not sent to the server: "page?x=1#top"
    // becomes "page?x=1&src=app_macos...#top". A "?" inside the fragment does not count as a
    // query.
    const qsizetype hash = link.indexOf(QLatin1Char('#'));
    const QString head = hash < 0 ? link : link.left(hash);
    const QString tail = hash < 0 ? QString() : link.mid(hash);
    const QString platform = QString::fromLatin1(clientPlatform);
    return head + (head.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) +
           QStringLiteral("src=app_") + platform +
           QStringLiteral("&utm_source=app&utm_medium=client&utm_campaign=") + platform + tail;
}

} // namespace velyn
