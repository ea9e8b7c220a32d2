// Temporary stand-ins for operations of other families that the setup family uses; they go when those
// families are merged.

#include "common/detached.h"
#include "common/throttle.h"
#include "controller.h"
#include "controller_core.h"
#include "controller_profiles.h"
#include "controller_proxies.h"
#include "core/core_controller.h"
#include "providers/app_state_providers.h"
#include "providers/derived_providers.h"
#include "providers/profile_inputs.h"
#include "providers/settings_providers.h"

namespace velyn {

QCoro::Task<bool> CoreControllerExt::tryStartCore() {
    co_return false;
}

QCoro::Task<Result<bool>> CoreControllerExt::_requestAdmin(bool enable) {
    m_app.ref().notifier(realTunEnableProvider).setState(false);
    co_return Result<bool>::success(enable);
}

} // namespace velyn
