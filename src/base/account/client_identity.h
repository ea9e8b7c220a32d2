#pragma once

#include "storage/string_preferences.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velyn {

// The platform tag that account requests send as "platform" and site links carry in their tracking
// parameters.
inline constexpr const char* clientPlatform = "macos";

// What the client identity asks of the machine.
class DeviceInfoSource {
public:
    virtual ~DeviceInfoSource() = default;
    // The system's hardware identifier, or nothing when it cannot be read.
    virtual QCoro::Task<std::optional<QString>> deviceIdentifier() = 0;
    // The macOS major version; fails when the device information cannot be read.
    virtual QCoro::Task<int> majorVersion() = 0;
};

// The product name, version, macOS version and a short stable device identifier that every backend
// request and subscription download carries in its user agent.
class ClientIdentity {
public:
    using UuidSource = std::function<QString()>;
    using VersionSource = std::function<std::optional<QString>()>;

    ClientIdentity(DeviceInfoSource& device, StringPreferencesOpener openPreferences, UuidSource makeUuid,
                   VersionSource packageVersion);

    // Fills the device identifier and the macOS version once; never fails.
    QCoro::Task<void> init();

    // "Velyn/<version> (macOS <major>) Device/<id>", read afresh at every call.
    QString userAgent() const;

    const std::optional<QString>& deviceId() const { return m_deviceId; }
    const std::optional<int>& macVersion() const { return m_macVersion; }

    // The first 12 lower-case hexadecimal digits of the SHA-256 of the text's UTF-8 bytes.
    static QString shortDigest(const QString& text);

private:
    QCoro::Task<std::optional<QString>> readDeviceSeed();

    DeviceInfoSource& m_device;
    StringPreferencesOpener m_openPreferences;
    UuidSource m_makeUuid;
    VersionSource m_packageVersion;
    std::optional<QString> m_deviceId;
    std::optional<int> m_macVersion;
};

// The process-wide identity, created on first use.
ClientIdentity& clientIdentity();
QCoro::Task<void> initClientIdentity();
QString clientUserAgent();

// The link with the app-source tracking parameters inserted before any fragment; a link that already has
// "src=" anywhere comes back unchanged.
QString withAppSrc(const QString& link);

} // namespace velyn
