#pragma once

#include "common/lifetime.h"
#include "desktop/device_info.h"
#include "desktop/mac_tools.h"
#include "enum/enums.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace velyn {

class Window;

// Administrator rights of the core executable (for TUN), the system's version and hardware identifier,
// and the two window operations exit and back.
class System {
public:
    System(QString corePath, DeviceInfo& deviceInfo, MacTools tools = {});

    // The core is owned by root, group admin, with the set-user-ID bit. Fails when `stat` gives no answer.
    QCoro::Task<bool> checkIsAdmin();
    // `none` when the core has the rights already; otherwise asks for an administrator and grants them.
    QCoro::Task<AuthorizeCode> authorizeCore();

    QCoro::Task<int> version();
    // Cached after the first success; nothing (and asked again next time) on any failure.
    QCoro::Task<std::optional<QString>> deviceIdentifier();

    void setWindow(Window* window) { m_window = window; }
    // Closes the window and ends the process.
    QCoro::Task<void> exit();
    // Hides the window.
    QCoro::Task<void> back();

    // Reads `stat -f "%Su:%Sg %Sp"` output.
    static bool isRootAdminSetUid(const QString& statOutput);

private:
    QString m_corePath;
    DeviceInfo& m_deviceInfo;
    MacTools m_tools;
    std::optional<QString> m_identifier;
    Window* m_window = nullptr;
    // A check or a prompt still running when the service goes ends without touching it.
    OwnerLifetime m_lifetime;
};

} // namespace velyn
