#include "controller_init.h"

#include "controller.h"
#include "providers/app_state_providers.h"
#include "providers/state_container.h"

namespace velyn {

QCoro::Task<void> InitControllerExt::_init() {
    // The full start sequence comes with the controller; until then start-up simply completes.
    m_app.ref().notifier(initProvider).setState(true);
    co_return;
}

} // namespace velyn
