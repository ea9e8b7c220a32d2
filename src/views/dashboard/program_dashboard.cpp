/*
 * Assembles the dashboard tab: the short makeDashboardTab() supplies quick connect and the default
 * slots, and the long one creates the actions and the view.
 */
#include "views/dashboard/program_dashboard.h"

#include "services/quick_connect.h"
#include "views/dashboard/dashboard_actions.h"

#include <memory>

namespace velyn {

DashboardSlots programDashboardSlots(AppController&, ScreenServices&) {
    return {};
}

QWidget* makeDashboardTab(AppController& app, ScreenServices& screens) {
    return makeDashboardTab(app, screens, quickConnect(), programDashboardSlots(app, screens));
}

QWidget* makeDashboardTab(AppController& app, ScreenServices& screens, QuickConnect& quick,
                          DashboardSlots parts) {
    // The view is created without a parent here, so placing it is left to the caller.
    return new TavoDashboardView(std::make_shared<AppDashboardActions>(app, screens, quick),
                                 std::move(parts));
}

} // namespace velyn
