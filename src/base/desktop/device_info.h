#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

namespace velyn {

// The device-information facility: the operating system's major version and the machine's hardware
// identifier (the system GUID).
class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    // Fails when the system's version cannot be read.
    virtual QCoro::Task<int> majorVersion() = 0;
    // Nothing when the system gives no identifier.
    virtual QCoro::Task<std::optional<QString>> systemGuid() = 0;
};

// Reads both from Qt's system information (on macOS the product version and the platform UUID).
class QtDeviceInfo final : public DeviceInfo {
public:
    QCoro::Task<int> majorVersion() override;
    QCoro::Task<std::optional<QString>> systemGuid() override;
};

} // namespace velyn
