#pragma once

#include "dashboard/cards/card_services.h"

class QWidget;

namespace velyn {

// The dashboard's notice, information, statistics, update-time, mode and TUN cards, one factory each. Every
// card reads the state and acts through `services`, which must outlive it; `parent` may be none (the
// dashboard's layout takes the card). The notices and the update-time bar hide themselves while they have
// nothing to show, so the column gives them no room.
QWidget* makeNoticesCarousel(DashboardCardServices& services, QWidget* parent = nullptr);
QWidget* makeNodeUpdateTimeBar(DashboardCardServices& services, QWidget* parent = nullptr);
QWidget* makeProxyModeCard(DashboardCardServices& services, QWidget* parent = nullptr);
QWidget* makeTunToggleCard(DashboardCardServices& services, QWidget* parent = nullptr);
QWidget* makeInfoCardsScroll(DashboardCardServices& services, QWidget* parent = nullptr);
QWidget* makeStatisticsView(DashboardCardServices& services, QWidget* parent = nullptr);

} // namespace velyn
