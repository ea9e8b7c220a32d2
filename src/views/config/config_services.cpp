/*
 * Forwards the settings page's port check to the application controller's system part.
 */
#include "views/config/config_services.h"

#include "controller.h"
#include "controller_system.h"

namespace velyn {

QCoro::Task<bool> AppConfigServices::isPortInUse(qint64 port) {
    co_return m_app.system().isPortInUse(port);
}

} // namespace velyn
