/*
 * Serves connection data from the core controller. Reading passes the core's own task through,
 * while both close calls issue their request and finish without awaiting an outcome.
 */
#include "connections/tracker_services.h"

#include "app_controller.h"
#include "core_controller_ext.h"

namespace velyn {

AppTrackerServices::AppTrackerServices(AppController& app)
    : m_app(app) {}

ProviderContainer& AppTrackerServices::ref() {
    return m_app.ref();
}

QCoro::Task<QList<TrackerInfo>> AppTrackerServices::getConnections() {
    return m_app.core().getConnections();
}

QCoro::Task<void> AppTrackerServices::closeConnection(QString id) {
    m_app.core().closeConnection(std::move(id));
    co_return;
}

QCoro::Task<void> AppTrackerServices::closeConnections() {
    m_app.core().closeConnections();
    co_return;
}

} // namespace velyn
