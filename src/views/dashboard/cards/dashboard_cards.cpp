/*
 * Builds the dashboard's cards behind plain QWidget pointers, so code that lays them out needs
 * none of the concrete card classes, and hands each card the services and parent it was given.
 */
#include "dashboard/cards/dashboard_cards.h"

#include "dashboard/cards/info_cards.h"
#include "dashboard/cards/mode_cards.h"
#include "dashboard/cards/node_update_time_bar.h"
#include "dashboard/cards/notices_carousel.h"
#include "dashboard/cards/statistics_view.h"

namespace velyn {

// Like the other makers here, it returns a new widget on each call and keeps no pointer to it;
// without a parent, the caller has to delete it.
QWidget* makeNoticesCarousel(DashboardCardServices& services, QWidget* parent) {
    return new NoticesCarousel(services, parent);
}

QWidget* makeNodeUpdateTimeBar(DashboardCardServices& services, QWidget* parent) {
    return new NodeUpdateTimeBar(services, parent);
}

QWidget* makeProxyModeCard(DashboardCardServices& services, QWidget* parent) {
    return new ProxyModeCard(services, parent);
}

QWidget* makeTunToggleCard(DashboardCardServices& services, QWidget* parent) {
    return new TunToggleCard(services, parent);
}

QWidget* makeInfoCardsScroll(DashboardCardServices& services, QWidget* parent) {
    return new InfoCardsScroll(services, parent);
}

QWidget* makeStatisticsView(DashboardCardServices& services, QWidget* parent) {
    return new StatisticsView(services, parent);
}

} // namespace velyn
