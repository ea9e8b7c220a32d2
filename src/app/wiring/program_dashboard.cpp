/*
 * Assembles the dashboard from factories, one for each slot, that build their card only when
 * called. The cards share one services object, whose ownership travels inside the slots. The
 * shorter makeDashboardTab fills in the program's own slots and the process-wide quick connect,
 * then calls the longer one, which creates the view.
 */
#include "wiring/program_dashboard.h"

#include "app_controller.h"
#include "common/detached.h"
#include "connections/connection_log.h"
#include "dashboard/cards/dashboard_cards.h"
#include "dashboard/dashboard_actions.h"
#include "proxies/node_selector_services.h"
#include "proxies/node_selector_view.h"
#include "quick_connect_host.h"

#include <memory>

namespace velyn {

DashboardSlots dashboardCardSlots(std::shared_ptr<DashboardCardServices> cards) {
    // The factories capture this plain reference, which stays valid only while keepAlive below
    // holds the object. The pointer must not be null, since it is dereferenced here.
    DashboardCardServices& services = *cards;
    DashboardSlots parts;
    parts.notices = [&services] { return makeNoticesCarousel(services); };
    parts.nodeUpdateTime = [&services] { return makeNodeUpdateTimeBar(services); };
    parts.proxyMode = [&services] { return makeProxyModeCard(services); };
    parts.tunToggle = [&services] { return makeTunToggleCard(services); };
    parts.infoCards = [&services] { return makeInfoCardsScroll(services); };
    parts.statistics = [&services] { return makeStatisticsView(services); };
    parts.connectionLog = [&services] { return new ConnectionLogButton(services.ref()); };
    // Moved last, once the reference has been taken and the factories are set up. Moving the
    // shared pointer does not move the object, so the reference still holds.
    parts.keepAlive = std::move(cards);
    return parts;
}

DashboardSlots programDashboardSlots(AppController& app, ScreenServices& screens) {
    DashboardSlots parts = dashboardCardSlots(std::make_shared<AppDashboardCardServices>(app, screens));
    parts.openNodeSelector = [](QWidget& from) {
        // Opening is detached, so the click returns at once. The services are the process-wide
        // ones and need no capture.
        runDetached(showNodeSelector(from, appNodeSelectorServices()), QStringLiteral("node selector"));
    };
    return parts;
}

QWidget* makeDashboardTab(AppController& app, ScreenServices& screens) {
    return makeDashboardTab(app, screens, quickConnect(), programDashboardSlots(app, screens));
}

QWidget* makeDashboardTab(AppController& app, ScreenServices& screens, QuickConnect& quick,
                          DashboardSlots parts) {
    // The view is returned without a parent, so the caller has to place it or delete it.
    return new TavoDashboardView(std::make_shared<AppDashboardActions>(app, screens, quick),
                                 std::move(parts));
}

} // namespace velyn
