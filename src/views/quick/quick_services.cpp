/*
 * Passes a mode change to the setup controller and finishes without suspending.
 */
#include "views/quick/quick_services.h"

#include "controller.h"
#include "controller_setup.h"

namespace velyn {

QCoro::Task<void> AppQuickCardServices::changeMode(Mode mode) {
    m_app.setup().changeMode(mode);
    co_return;
}

} // namespace velyn
