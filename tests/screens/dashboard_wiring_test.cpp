// The program's own dashboard wiring: every slot of the column gets the program's card, so that no
// placeholder ships.

#include "controller/app_harness.h"
#include "support/ui_flush.h"

#include "application.h"
#include "connections/connection_log.h"
#include "dashboard/cards/info_cards.h"
#include "dashboard/cards/mode_cards.h"
#include "dashboard/cards/node_update_time_bar.h"
#include "dashboard/cards/notices_carousel.h"
#include "dashboard/cards/statistics_view.h"
#include "desktop/connectivity.h"
#include "wiring/program_dashboard.h"

#include <QApplication>

#include <functional>
#include <memory>
#include <type_traits>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

class DashboardWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.app.attachWithoutInit(harness.ref());
        Application::Options options;
        options.attachAfterFirstFrame = false;
        options.connectivity = &connectivity;
        options.autoUpdateInterval = std::chrono::hours(1);
        root = std::make_unique<Application>(harness.ref(), *harness.desktop, harness.app, options);
    }
    void TearDown() override {
        // The exit that the root view's going starts is waited for by the harness.
        root.reset();
        flushQueued();
    }

    ControllerHarness harness;
    ConnectivitySource connectivity;
    std::unique_ptr<Application> root;
};

template <typename Card> bool makes(const std::function<QWidget*()>& factory) {
    if (!factory)
        return false;
    std::unique_ptr<QWidget> card(factory());
    return dynamic_cast<Card*>(card.get()) != nullptr;
}

TEST_F(DashboardWiringTest, EverySlotHasTheProgramsCard) {
    const DashboardSlots parts = programDashboardSlots(harness.app, root->screens());
    EXPECT_TRUE(makes<NoticesCarousel>(parts.notices));
    EXPECT_TRUE(makes<NodeUpdateTimeBar>(parts.nodeUpdateTime));
    EXPECT_TRUE(makes<ProxyModeCard>(parts.proxyMode));
    EXPECT_TRUE(makes<TunToggleCard>(parts.tunToggle));
    EXPECT_TRUE(makes<InfoCardsScroll>(parts.infoCards));
    EXPECT_TRUE(makes<StatisticsView>(parts.statistics));
    EXPECT_TRUE(makes<ConnectionLogButton>(parts.connectionLog));
    EXPECT_TRUE(static_cast<bool>(parts.openNodeSelector));
}

TEST_F(DashboardWiringTest, TheDashboardTabShowsNoPlaceholder) {
    std::unique_ptr<QWidget> tab(makeDashboardTab(harness.app, root->screens()));
    tab->resize(420, 900);
    tab->show();
    QApplication::processEvents();
    EXPECT_TRUE(tab->findChildren<DashboardPlaceholderCard*>().isEmpty());
    const auto holds = [&tab](auto* sample) {
        using Card = std::remove_pointer_t<decltype(sample)>;
        for (QWidget* widget : tab->findChildren<QWidget*>())
            if (dynamic_cast<Card*>(widget))
                return true;
        return false;
    };
    EXPECT_TRUE(holds(static_cast<StatisticsView*>(nullptr)));
    EXPECT_TRUE(holds(static_cast<NoticesCarousel*>(nullptr)));
    EXPECT_TRUE(holds(static_cast<ConnectionLogButton*>(nullptr)));
}

} // namespace
} // namespace velyn::test
