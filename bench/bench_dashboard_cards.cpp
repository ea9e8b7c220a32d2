// The dashboard's notice, information, statistics, mode, TUN and update-time cards on a running connection:
// what one second's update of the statistics costs (the controller sets the run time and the traffic totals
// once a second), what a public-address result costs the network card, what one turn of the notices costs,
// and the program's CPU share over a few seconds of the real event loop while the cards are shown and
// updated once a second (goal: under 2 % of one core).

#include "dashboard/cards/card_services.h"
#include "dashboard/cards/dashboard_cards.h"
#include "dashboard/cards/info_cards.h"
#include "dashboard/cards/node_update_time_bar.h"
#include "dashboard/cards/notices_carousel.h"
#include "dashboard/cards/statistics_view.h"
#include "l10n/app_localizations.h"
#include "models/clash_config.h"
#include "state/app_state_providers.h"
#include "state/network_detection.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "still_services.h"
#include "theme/theme_manager.h"
#include "ui_bench_support.h"
#include "widgets/ui_clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace bench_dashboard_cards {

using namespace velyn;
using namespace velyn::bench;
using namespace std::chrono_literals;

// The cards on a signed-in account with two notices; their operations do nothing.
class BenchCardServices final : public screenshots::QuietCardServices {
public:
    BenchCardServices() {
        email = QStringLiteral("bench@example.com");
        info.setState(ClientInfo(Json{{"tips", Json::array({"本周五 23:00–24:00 线路维护，期间可能短暂断线",
                                                            "邀请好友注册，双方各得 7 天会员"})}}));
        auth.setState(AuthStatus::authenticated);
    }
};

// Every card of this area in one shown column, on a running connection with a current profile.
struct Column {
    Column() {
        AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
        Profile profile;
        profile.id = 1;
        profile.url = QStringLiteral("https://sub.example.com/s");
        profile.lastUpdateDate = QDateTime::currentDateTime().addSecs(-3 * 3600);
        profile.subscriptionInfo = SubscriptionInfo{0, 0, 0, QDateTime::currentSecsSinceEpoch() + 90 * 86400};
        services.container.notifier(profilesProvider).setState({profile});
        services.container.notifier(currentProfileIdProvider).setState(1);
        services.container.notifier(coreStatusProvider).setState(CoreStatus::connected);
        services.container.notifier(runTimeProvider).setState(1000);
        services.container.notifier(networkDetectionProvider)
            .setState(
                NetworkDetectionState{false, IpInfo{QStringLiteral("203.0.113.7"), QStringLiteral("jp")}});

        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        notices = new NoticesCarousel(services);
        bar = new NodeUpdateTimeBar(services);
        strip = new InfoCardsScroll(services);
        statistics = new StatisticsView(services);
        layout->addWidget(notices);
        layout->addWidget(bar);
        layout->addWidget(makeProxyModeCard(services));
        layout->addWidget(makeTunToggleCard(services));
        layout->addWidget(strip);
        layout->addWidget(statistics);
        layout->addStretch(1);
        window->resize(420, 860);
        window->show();
        QCoreApplication::processEvents();
    }
    ~Column() { window.reset(); }

    // One second of the run as the controller's update task reports it.
    void second() {
        ++seconds;
        services.container.notifier(runTimeProvider).setState(seconds * 1000);
        services.container.notifier(totalTrafficProvider)
            .setState(Traffic{seconds * 48'000, seconds * 910'000});
    }

    BenchCardServices services;
    std::unique_ptr<QWidget> window;
    NoticesCarousel* notices = nullptr;
    NodeUpdateTimeBar* bar = nullptr;
    InfoCardsScroll* strip = nullptr;
    StatisticsView* statistics = nullptr;
    qint64 seconds = 1;
};

void BM_StatisticsSecond(benchmark::State& state) {
    Column column;
    for (auto _ : state) {
        column.second();
        column.statistics->repaint();
    }
}
BENCHMARK(BM_StatisticsSecond)->Unit(benchmark::kMicrosecond);

void BM_NetworkCardResult(benchmark::State& state) {
    Column column;
    auto& detection = column.services.container.notifier(networkDetectionProvider);
    bool loading = false;
    for (auto _ : state) {
        loading = !loading;
        detection.setState(loading ? NetworkDetectionState{true, std::nullopt}
                                   : NetworkDetectionState{
                                         false, IpInfo{QStringLiteral("203.0.113.7"), QStringLiteral("jp")}});
        column.strip->networkCard()->repaint();
    }
}
BENCHMARK(BM_NetworkCardResult)->Unit(benchmark::kMicrosecond);

void BM_NoticeTurn(benchmark::State& state) {
    motion::setEnabled(false);
    Column column;
    for (auto _ : state) {
        column.notices->advance();
        column.notices->repaint();
    }
    motion::setEnabled(true);
}
BENCHMARK(BM_NoticeTurn)->Unit(benchmark::kMicrosecond);

// Four seconds of the real event loop with the column shown and updated every second, the notices
// rotating on their own timer: the CPU share of the whole program.
void BM_RunningColumnCpuShare(benchmark::State& state) {
    Column column;
    runEventLoopFor(300ms);
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&column] { column.second(); });
    ticker.start(1000);
    double percent = 0;
    PaintCounter paints;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double before = processCpuSeconds();
        runEventLoopFor(4000ms);
        percent = 100.0 * (processCpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9);
    }
    state.counters["cpu_percent"] = percent;
    state.counters["paints"] = paints.paints;
}
BENCHMARK(BM_RunningColumnCpuShare)->Iterations(1)->Unit(benchmark::kMillisecond);

VELYN_BENCH_MAIN(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runWithEventLoop<QApplication>(argc, argv,
                                          [] { ThemeManager::instance().setTheme(TavoTheme::light()); });
}

} // namespace bench_dashboard_cards
