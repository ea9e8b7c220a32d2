/*
 * Forwards the resources page's three requests to the application paths and to the controller's
 * core and common parts. Each coroutine awaits the call it forwards, so an exception from that
 * call reaches the page's own await.
 */
#include "views/resources/resources_services.h"

#include "common/app_path.h"
#include "controller.h"
#include "controller_common.h"
#include "controller_core.h"

namespace velyn {

QCoro::Task<QString> AppResourcesServices::homeDirPath() {
    co_return co_await appPath().homeDirPath();
}

QCoro::Task<void> AppResourcesServices::updateGeoData(UpdateGeoDataParams params) {
    co_await m_app.core().updateGeoData(std::move(params));
}

QCoro::Task<bool> AppResourcesServices::safeRun(std::function<QCoro::Task<void>()> action,
                                                SafeRunOptions options) {
    co_return co_await m_app.common().safeRun(std::move(action), std::move(options));
}

} // namespace velyn
