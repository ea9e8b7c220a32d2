#pragma once

#include "dashboard/dashboard_view.h"

#include <memory>

class QWidget;

namespace velyn {

class AppController;
class DashboardCardServices;
class QuickConnect;
class ScreenServices;

// The dashboard's cards over `cards`, which the view keeps alive until its cards are gone, and the
// connection log over their state: the program fills its column with them over its own services, the still
// pictures over stand-ins. The node selector's slot stays empty.
DashboardSlots dashboardCardSlots(std::shared_ptr<DashboardCardServices> cards);

// The cards of the dashboard built by the other screens of the program, and the node selector the node card
// opens. This is where they are wired in; a slot left empty shows a placeholder card.
DashboardSlots programDashboardSlots(AppController& app, ScreenServices& screens);

// The program's dashboard tab over the application controller, the screens' services and quick connect
// (the process-wide one unless given).
QWidget* makeDashboardTab(AppController& app, ScreenServices& screens);
QWidget* makeDashboardTab(AppController& app, ScreenServices& screens, QuickConnect& quick,
                          DashboardSlots parts);

} // namespace velyn
