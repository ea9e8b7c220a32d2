// A page of 50 cards shown and left alone: the program's CPU share while nothing moves, over a few seconds
// of the real event loop (offscreen). Cards own no timers, and the loading indicator on the page is hidden,
// so the share should stay near zero; the goal is under 2 % of one core. For comparison, the same page with
// its loading indicator shown (and turning) is measured after.

#include "theme/theme_manager.h"
#include "widgets/cards/common_card.h"
#include "widgets/cards/common_chip.h"
#include "widgets/cards/common_circle_loading.h"
#include "widgets/cards/tavo_card.h"
#include "ui_bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>


#include <chrono>
#include <cstdio>

namespace bench_cards_idle {

using namespace velyn::bench;

using namespace velyn;
using namespace std::chrono_literals;

constexpr int kCards = 50;
constexpr int kColumns = 5;
constexpr auto kSettle = 500ms;
constexpr auto kMeasured = 3s;
constexpr double kGoalPercent = 2.0;

struct Share {
    double cpu = 0;
    double seconds = 0;
    double percent() const { return 100.0 * cpu / seconds; }
};

Share measure() {
    QElapsedTimer wall;
    wall.start();
    const double before = processCpuSeconds();
    runEventLoopFor(kMeasured);
    return {processCpuSeconds() - before, double(wall.nsecsElapsed()) / 1e9};
}

QLabel* plainLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(16, 8, 16, 16);
    return label;
}

// Every other card a dashboard panel; the others outlined cards with a header, some selected, one holding a
// hidden loading indicator, and a few with a chip.
QWidget* buildPage(CommonCircleLoading*& loadingOut) {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < kCards; ++i) {
        QWidget* card = nullptr;
        if (i % 2 == 0) {
            card =
                new TavoCard(plainLabel(QStringLiteral("Panel %1").arg(i)), QMargins(12, 12, 12, 12), [] {});
        } else if (i == 1) {
            auto* loading = new CommonCircleLoading;
            loading->hide();
            loadingOut = loading;
            card = new CommonCard(loading, {.info = Info{QStringLiteral("Loading"), glyphs::globe}});
        } else if (i % 5 == 3) {
            card = new CommonCard(new CommonChip(QStringLiteral("Chip %1").arg(i), [] {}),
                                  {.type = CommonCardType::filled, .onPressed = [] {}});
        } else {
            card = new CommonCard(
                plainLabel(QStringLiteral("Content %1").arg(i)),
                {.selected = i % 3 == 0,
                 .info = Info{QStringLiteral("Card number %1 with a title").arg(i), glyphs::globe},
                 .onPressed = [] {}});
        }
        card->setMinimumSize(160, 96);
        grid->addWidget(card, i / kColumns, i % kColumns);
    }
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    return scroll;
}

VELYN_BENCH_MAIN(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ThemeManager::instance().setTheme(TavoTheme::light()); // the light theme also paints the panels' shadows

    CommonCircleLoading* loading = nullptr;
    std::unique_ptr<QWidget> window(buildPage(loading));
    window->resize(1000, 800);
    window->show();
    runEventLoopFor(kSettle);

    const Share idle = measure();
    std::printf("cards_idle: %d cards shown, idle for %.2f s: CPU %.3f s = %.2f %% of one core (goal < %.0f "
                "%%): %s\n",
                kCards, idle.seconds, idle.cpu, idle.percent(), kGoalPercent,
                idle.percent() < kGoalPercent ? "met" : "MISSED");

    loading->show();
    const Share turning = measure();
    std::printf("cards_idle: the same page with its loading indicator turning: %.2f %% of one core\n",
                turning.percent());
    return 0;
}

} // namespace bench_cards_idle
