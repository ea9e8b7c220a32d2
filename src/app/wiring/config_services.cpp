/*
 * Answers the settings' question whether a port is in use by asking the system controller.
 */
#include "config/config_services.h"

#include "app_controller.h"
#include "system_controller_ext.h"

namespace velyn {

QCoro::Task<bool> AppConfigServices::isPortInUse(qint64 port) {
    co_return m_app.system().isPortInUse(port);
}

} // namespace velyn
