/*
 * Answers from QSysInfo without suspending; a failure reaches the caller when it awaits the task.
 */
#include "desktop/device_info.h"

#include <QSysInfo>

#include <stdexcept>

namespace velyn {

QCoro::Task<int> QtDeviceInfo::majorVersion() {
    const QString version = QSysInfo::productVersion();
    bool ok = false;
    // Takes the text before the first dot: "14.5" gives 14, while "unknown" fails.
    const int major = version.section(QLatin1Char('.'), 0, 0).toInt(&ok);
    if (!ok)
        throw std::runtime_error("the system's version cannot be read: " + version.toStdString());
    co_return major;
}

QCoro::Task<std::optional<QString>> QtDeviceInfo::systemGuid() {
    const QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty())
        co_return std::nullopt;
    co_return QString::fromLatin1(id);
}

} // namespace velyn
