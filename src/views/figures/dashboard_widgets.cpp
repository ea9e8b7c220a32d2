/*
 * Maps each handled dashboard value to a newly made card and to the number of grid rows it takes.
 * The two switches stand apart, so a new value whose card is two rows high needs a case in both;
 * left out of the second it counts as one row.
 */
#include "figures/dashboard_widgets.h"

#include "figures/address_cards.h"
#include "figures/memory_info.h"
#include "figures/traffic_cards.h"
#include "quick/outbound_mode_cards.h"
#include "quick/quick_option_cards.h"

namespace velyn {

QWidget* makeDashboardWidget(DashboardWidget widget, QuickCardServices& quick, FigureCardServices& figures) {
    switch (widget) {
    case DashboardWidget::networkSpeed:
        return new NetworkSpeed(figures);
    case DashboardWidget::outboundModeV2:
        return new OutboundModeV2(quick);
    case DashboardWidget::outboundMode:
        return new OutboundMode(quick);
    case DashboardWidget::trafficUsage:
        return new TrafficUsage(figures);
    case DashboardWidget::networkDetection:
        return new PublicIP(figures);
    case DashboardWidget::tunButton:
        return new TUNButton(quick);
    case DashboardWidget::vpnButton:
        return new VpnButton(quick);
    case DashboardWidget::systemProxyButton:
        return new SystemProxyButton(quick);
    case DashboardWidget::intranetIp:
        return new IntranetIP(figures);
    case DashboardWidget::memoryInfo:
        return new MemoryInfo(figures);
    }
    // Reached when the value matches no case above, so a caller has to be ready for null.
    return nullptr;
}

// The count has to agree with the height a card fixes for itself, as TrafficUsage does with
// keepGridHeight(*this, 2).
int dashboardWidgetRows(DashboardWidget widget) {
    switch (widget) {
    case DashboardWidget::networkSpeed:
    case DashboardWidget::outboundMode:
    case DashboardWidget::trafficUsage:
        return 2;
    default:
        return 1;
    }
}

} // namespace velyn
