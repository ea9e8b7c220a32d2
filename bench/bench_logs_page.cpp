// The logs page open while the core sends 10,000 lines a second for 30 s: every line is masked and added to
// the bounded log store one by one, as the core manager does, and the page takes the store over at most
// once per 300 ms. Time runs on the toolkit's manual clock in 16 ms frames, each frame delivering its 160
// lines and then the page's work and paint; the longest frame's real time and the resident memory before
// and after are reported.

#include "ui_bench_support.h"

#include "common/fixed_list.h"
#include "common/print.h"
#include "l10n/app_localizations.h"
#include "models/app_state.h"
#include "providers/app_state_providers.h"
#include "providers/state_container.h"
#include "views/logs/logs_services.h"
#include "views/logs/logs_view.h"
#include "widgets/ui_clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <memory>

#include <unistd.h>

namespace bench_logs_page {

using namespace velyn;

double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

class BenchServices final : public LogsServices {
public:
    BenchServices()
        : container({logsProvider.overrideWithValue(FixedList<Log>(AppState::kLogsCapacity))}) {}
    ProviderContainer& ref() override { return container; }
    QCoro::Task<std::optional<bool>> exportLogs() override { co_return false; }
    QCoro::Task<void> showMessage(QString, QString) override { co_return; }
    ProviderContainer container;
};

void BM_LogFloodWithPageOpen(benchmark::State& state) {
    constexpr int kLinesPerSecond = 10000;
    constexpr int kSeconds = 30;
    constexpr int kFrameMs = 16;
    const QString secret = QStringLiteral(" GET https://sub.example.com/api?token=abcdef0123456789");
    for (auto _ : state) {
        ManualUiClock clock;
        BenchServices services;
        QWidget root;
        auto* view = new LogsView(services);
        bench::fillRoot(root, view);
        root.show();
        QApplication::processEvents();
        auto paints = std::make_unique<bench::PaintCounter>(view->listView()->viewport());
        const double rssBefore = residentMegabytes();

        Logs& logs = services.container.notifier(logsProvider);
        const int frames = kSeconds * 1000 / kFrameMs;
        const int perFrame = kLinesPerSecond * kFrameMs / 1000;
        qint64 longestNs = 0;
        qint64 totalNs = 0;
        qint64 line = 0;
        QElapsedTimer timer;
        for (int frame = 0; frame < frames; ++frame) {
            timer.start();
            for (int i = 0; i < perFrame; ++i, ++line) {
                const LogLevel level = line % 10 == 0 ? LogLevel::warning : LogLevel::info;
                const QString payload = QStringLiteral("[TCP] 127.0.0.1:%1 --> host-%2.example.com:443 match Match using "
                                                       "Proxy[HK 01]")
                                            .arg(50000 + line % 10000)
                                            .arg(line) +
                                        (line % 50 == 0 ? secret : QString());
                logs.addLog(Log{level, CommonPrint::redact(payload), QStringLiteral("2025-06-18 09:41:00")});
            }
            clock.advance(std::chrono::milliseconds(kFrameMs));
            QApplication::processEvents();
            const qint64 ns = timer.nsecsElapsed();
            longestNs = std::max(longestNs, ns);
            totalNs += ns;
        }
        const double rssAfter = residentMegabytes();
        state.counters["longest_frame_ms"] = double(longestNs) / 1e6;
        state.counters["mean_frame_ms"] = double(totalNs) / 1e6 / frames;
        state.counters["rss_before_MB"] = rssBefore;
        state.counters["rss_after_MB"] = rssAfter;
        state.counters["rows_held"] = view->model()->rowCount();
        state.counters["list_paints"] = paints->paints;
        paints.reset();
        delete view;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_LogFloodWithPageOpen)->Unit(benchmark::kSecond)->Iterations(1);

VELYN_BENCH_MAIN(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return velyn::bench::runWithEventLoop<QApplication>(argc, argv, [] {
        velyn::AppLocalizations::load(velyn::MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    });
}

} // namespace bench_logs_page
