// The purchase page and the invitation page built from the stand-in backend's fixture: how long one page
// takes from its backend's answer to its finished body (the form, the programme), and what a shown page
// costs while nothing happens (its spinners hidden, the order poll waiting on its 3 s timer): the goal is
// under 2 % of one core. The waiting view, whose spinner turns, is measured after for comparison.

#include "common/detached.h"
#include "common/json.h"
#include "invite/invite_view.h"
#include "purchase/purchase_page.h"
#include "theme/theme_manager.h"
#include "ui_bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <memory>

namespace bench_shop {

using namespace velyn;
using namespace velyn::bench;
using namespace std::chrono_literals;

constexpr auto kSettle = 500ms;
constexpr auto kMeasured = 3s;
constexpr double kGoalPercent = 2.0;

const Json& fixture() {
    static const Json shop = [] {
        QFile file(QStringLiteral(VELYN_SHOP_FIXTURE));
        if (!file.open(QIODevice::ReadOnly))
            return Json::object();
        return parseJson(QString::fromUtf8(file.readAll()));
    }();
    return shop;
}

QCoro::Task<Json> answer(QByteArray method, QString path) {
    if (path == QLatin1String("/plans"))
        co_return fixture().at("plans");
    if (method == "POST" && path == QLatin1String("/order")) {
        Json order = fixture().at("order");
        order["pay_url"] = "https://velyn.example/pay";
        co_return order;
    }
    if (path == QLatin1String("/invite"))
        co_return fixture().at("invite");
    co_return Json{{"paid", false}};
}

PurchaseServices purchaseServices() {
    PurchaseServices services;
    services.api = [](QByteArray method, QString path, std::optional<Json>) { return answer(method, path); };
    services.openBrowser = [](const QUrl&) { return true; };
    return services;
}

InviteServices inviteServices() {
    InviteServices services;
    services.api = [](QByteArray method, QString path, std::optional<Json>) { return answer(method, path); };
    services.copyText = [](const QString&) { return true; };
    return services;
}

void BM_PurchaseFormFromTheFixture(benchmark::State& state) {
    for (auto _ : state) {
        PurchasePage page(purchaseServices()); // the answer is ready: the form is built in the constructor
        benchmark::DoNotOptimize(page.totalText());
    }
}
BENCHMARK(BM_PurchaseFormFromTheFixture)->Unit(benchmark::kMicrosecond);

void BM_InviteProgrammeFromTheFixture(benchmark::State& state) {
    for (auto _ : state) {
        InviteView view(inviteServices());
        benchmark::DoNotOptimize(view.historyLines());
    }
}
BENCHMARK(BM_InviteProgrammeFromTheFixture)->Unit(benchmark::kMicrosecond);

double idlePercent(QWidget& page) {
    page.resize(420, 860);
    page.show();
    runEventLoopFor(kSettle);
    QElapsedTimer wall;
    wall.start();
    const double before = processCpuSeconds();
    runEventLoopFor(kMeasured);
    return 100.0 * (processCpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9);
}

VELYN_BENCH_MAIN(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ThemeManager::instance().setTheme(TavoTheme::light());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    {
        InviteView invite(inviteServices());
        const double share = idlePercent(invite);
        std::printf(
            "shop_idle: the invitation page shown and left alone: %.2f %% of one core (goal < %.0f %%): %s\n",
            share, kGoalPercent, share < kGoalPercent ? "met" : "MISSED");
    }
    {
        PurchasePage purchase(purchaseServices());
        const double share = idlePercent(purchase);
        std::printf(
            "shop_idle: the purchase form shown and left alone: %.2f %% of one core (goal < %.0f %%): %s\n",
            share, kGoalPercent, share < kGoalPercent ? "met" : "MISSED");
    }
    {
        // For comparison: the waiting view, whose spinner turns while the poll waits.
        PurchasePage purchase(purchaseServices());
        runDetached(purchase.submit(), QStringLiteral("bench order"));
        const double share = idlePercent(purchase);
        std::printf(
            "shop_idle: the purchase page waiting for payment (spinner turning): %.2f %% of one core\n",
            share);
    }
    return 0;
}

} // namespace bench_shop
