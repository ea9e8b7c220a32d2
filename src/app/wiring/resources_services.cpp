/*
 * Answers resource requests through the controller's core and common parts and the program's
 * paths, awaiting each call so that the returned task ends, or fails, together with the work
 * behind it.
 */
#include "resources/resources_services.h"

#include "app_controller.h"
#include "common_controller_ext.h"
#include "core_controller_ext.h"
#include "storage/app_path.h"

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
