#pragma once

#include "views/dashboard/dashboard_view.h"

class QWidget;

namespace velyn {

class AppController;
class QuickConnect;
class ScreenServices;

// The cards of the dashboard built by the other screens of the program, and the node selector the node card
// opens. This is where they are wired in; a slot left empty shows a placeholder card.
DashboardSlots programDashboardSlots(AppController& app, ScreenServices& screens);

// The program's dashboard tab over the application controller, the screens' services and quick connect
// (the process-wide one unless given).
QWidget* makeDashboardTab(AppController& app, ScreenServices& screens);
QWidget* makeDashboardTab(AppController& app, ScreenServices& screens, QuickConnect& quick,
                          DashboardSlots parts);

} // namespace velyn
