// Opening the core settings and resources pages: from building the page over the settings (and, for the
// resources page, reading the four files' facts) to its first painted frame, offscreen.

#include "bench_support.h"
#include "config/config_services.h"
#include "config/config_view.h"
#include "config/port_dialog.h"
#include "l10n/app_localizations.h"
#include "resources/resources_services.h"
#include "resources/resources_view.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "widgets/common_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace bench_settings_pages {

using namespace velyn;

class FreePorts final : public ConfigServices {
public:
    QCoro::Task<bool> isPortInUse(qint64) override { co_return false; }
};

class LocalFiles final : public ResourcesServices {
public:
    QString home;
    QCoro::Task<QString> homeDirPath() override {
        const QString path = home;
        co_return path;
    }
    QCoro::Task<void> updateGeoData(UpdateGeoDataParams) override { co_return; }
    QCoro::Task<bool> safeRun(std::function<QCoro::Task<void>()> action, SafeRunOptions) override {
        co_await action();
        co_return true;
    }
};

void BM_ConfigViewOpenToFirstFrame(benchmark::State& state) {
    ProviderContainer container;
    FreePorts services;
    QPixmap frame(420, 860);
    for (auto _ : state) {
        ConfigView page(container, services);
        page.resize(420, 860);
        page.render(&frame);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_ConfigViewOpenToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_PortDialogOpenToFirstFrame(benchmark::State& state) {
    ProviderContainer container;
    FreePorts services;
    QPixmap frame(340, 540);
    for (auto _ : state) {
        std::unique_ptr<CommonDialog> dialog(buildPortDialog(container, services));
        dialog->render(&frame);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_PortDialogOpenToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_ResourcesViewOpenToFirstFrame(benchmark::State& state) {
    QTemporaryDir home;
    for (const char* name : {"GEOIP.dat", "GEOSITE.dat", "GEOIP.metadb", "ASN.mmdb"}) {
        QFile file(QDir(home.path()).filePath(QString::fromLatin1(name)));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(64 * 1024, 'g'));
    }
    ProviderContainer container;
    LocalFiles services;
    services.home = home.path();
    QPixmap frame(420, 860);
    for (auto _ : state) {
        ResourcesView page(container, services);
        page.resize(420, 860);
        page.render(&frame);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_ResourcesViewOpenToFirstFrame)->Unit(benchmark::kMillisecond);

VELYN_BENCH_MAIN(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return velyn::bench::runWithEventLoop<QApplication>(argc, argv, [] {
        velyn::AppLocalizations::load(velyn::MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    });
}

} // namespace bench_settings_pages
