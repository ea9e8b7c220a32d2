#pragma once

#include "enum/enums.h"

class QWidget;

namespace velyn {

class FigureCardServices;
class QuickCardServices;

// The card each value of `AppSettingProps.dashboardWidgets` carries, made new; the dashboard that places
// them owns it.
QWidget* makeDashboardWidget(DashboardWidget widget, QuickCardServices& quick, FigureCardServices& figures);

// How many rows of the dashboard grid the card of a value takes.
int dashboardWidgetRows(DashboardWidget widget);

} // namespace velyn
