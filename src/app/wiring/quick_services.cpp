/*
 * Passes mode changes straight to the setup controller; the coroutine awaits nothing itself.
 */
#include "quick/quick_services.h"

#include "app_controller.h"
#include "setup_controller_ext.h"

namespace velyn {

QCoro::Task<void> AppQuickCardServices::changeMode(Mode mode) {
    m_app.setup().changeMode(mode);
    co_return;
}

} // namespace velyn
