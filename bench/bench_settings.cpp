// The settings tab: building it with its cards, and building it again after a setting it shows changed
// (what a pick in the theme or language sheet costs); and the route rules of every profile, stored and
// read back through the controller over a real database.

#include "bench_support.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "profiles_controller_ext.h"
#include "settings/settings_view.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "state/storage_overrides.h"
#include "storage/database.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace bench_settings {

using namespace velyn;

std::shared_ptr<const SettingsServices> servicesOver(ProviderContainer& container) {
    SettingsServices services;
    services.ref = &container;
    services.version = [] { return QStringLiteral("1.4.2"); };
    services.updateAppSetting = [&container](const std::function<AppSettingProps(AppSettingProps)>& change) {
        container.notifier(appSettingProvider).update([&change](const AppSettingProps& p) { return change(p); });
    };
    return std::make_shared<const SettingsServices>(std::move(services));
}

void BM_SettingsViewBuildAndFirstFrame(benchmark::State& state) {
    ProviderContainer container;
    const auto services = servicesOver(container);
    QPixmap frame(420, 860);
    for (auto _ : state) {
        SettingsView view(services);
        view.resize(420, 860);
        view.render(&frame);
    }
}
BENCHMARK(BM_SettingsViewBuildAndFirstFrame)->Unit(benchmark::kMillisecond);

void BM_SettingsViewRebuildOnLanguageChange(benchmark::State& state) {
    ProviderContainer container;
    const auto services = servicesOver(container);
    SettingsView view(services);
    view.resize(420, 860);
    QPixmap frame(420, 860);
    bool english = false;
    for (auto _ : state) {
        english = !english;
        services->updateAppSetting([english](AppSettingProps props) {
            props.locale = english ? std::optional<QString>(QStringLiteral("en")) : std::nullopt;
            return props;
        });
        view.render(&frame);
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsViewRebuildOnLanguageChange)->Unit(benchmark::kMillisecond);

QCoro::Task<QString> pathOf(QString path) {
    co_return path;
}

// Stores n rules through the controller and reads them back, as the route-rules sheet and the next start
// would; the database is a file in a temporary folder.
void BM_RouteRulesStoreAndRead(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("database.sqlite"));
    Database db([path] { return pathOf(path); });
    ProviderContainer container(buildStorageOverrides(db));
    AppController app;
    app.attachWithoutInit(container);
    QStringList rules;
    for (int i = 0; i < state.range(0); ++i)
        rules << QStringLiteral("DOMAIN-SUFFIX,host%1.example.com,DIRECT").arg(i);
    for (auto _ : state) {
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            QCoro::Task<void> storing = app.profiles().setGlobalRules(rules);
            co_await std::move(storing);
            Database again([path] { return pathOf(path); });
            const Query<Rule> query = again.rulesDao().globalRules();
            QCoro::Task<QList<Rule>> reading = again.get(query);
            const QList<Rule> read = co_await std::move(reading);
            benchmark::DoNotOptimize(read.size());
            done = true;
        };
        auto task = run();
        bench::spinUntil([&] { return done; }, std::chrono::seconds(30));
    }
}
BENCHMARK(BM_RouteRulesStoreAndRead)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

VELYN_BENCH_MAIN(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return velyn::bench::runWithEventLoop<QApplication>(argc, argv, [] {
        velyn::AppLocalizations::load(velyn::MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    });
}

} // namespace bench_settings
