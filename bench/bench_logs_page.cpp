// The logs page open while the core sends 10,000 lines a second for 30 s, or 20 a second into a store already
// full: every line is masked and added to the bounded log store one by one, as the core manager does, and the
// page takes the store over at most once per 300 ms. Time runs on the toolkit's manual clock in 16 ms frames,
// each frame delivering its lines (160 in the flood) and then the page's work and paint; the longest frame's
// real time and the resident memory before and after are reported.

#include "ui_bench_support.h"

#include "common/fixed_list.h"
#include "common/print.h"
#include "l10n/app_localizations.h"
#include "logs/logs_services.h"
#include "logs/logs_view.h"
#include "models/app_state.h"
#include "state/app_state_providers.h"
#include "state/state_container.h"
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

Log streamedLine(qint64 line) {
    const LogLevel level = line % 10 == 0 ? LogLevel::warning : LogLevel::info;
    static const QString secret = QStringLiteral(" GET https://sub.example.com/api?token=abcdef0123456789");
    const QString payload = QStringLiteral("[TCP] 127.0.0.1:%1 --> host-%2.example.com:443 match Match using "
                                           "Proxy[HK 01]")
                                .arg(50000 + line % 10000)
                                .arg(line) +
                            (line % 50 == 0 ? secret : QString());
    return Log{level, CommonPrint::redact(payload), QStringLiteral("2025-06-18 09:41:00")};
}

// `linesPerSecond` for 30 s with the page open; with `storeFull`, the store already holds as many lines as it
// keeps when the page opens.
void runLogStream(benchmark::State& state, int linesPerSecond, bool storeFull) {
    constexpr int kSeconds = 30;
    constexpr int kFrameMs = 16;
    for (auto _ : state) {
        ManualUiClock clock;
        BenchServices services;
        Logs& logs = services.container.notifier(logsProvider);
        qint64 line = 0;
        if (storeFull)
            for (; line < AppState::kLogsCapacity; ++line)
                logs.addLog(streamedLine(line));
        QWidget root;
        auto* view = new LogsView(services);
        bench::fillRoot(root, view);
        root.show();
        QApplication::processEvents();
        auto paints = std::make_unique<bench::PaintCounter>(view->listView()->viewport());
        const double rssBefore = residentMegabytes();

        const int frames = kSeconds * 1000 / kFrameMs;
        const qint64 firstStreamed = line;
        qint64 longestNs = 0;
        qint64 totalNs = 0;
        QElapsedTimer timer;
        for (int frame = 0; frame < frames; ++frame) {
            timer.start();
            const qint64 due = firstStreamed + qint64(frame + 1) * kFrameMs * linesPerSecond / 1000;
            for (; line < due; ++line)
                logs.addLog(streamedLine(line));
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

void BM_LogFloodWithPageOpen(benchmark::State& state) {
    runLogStream(state, 10000, false);
}
BENCHMARK(BM_LogFloodWithPageOpen)->Unit(benchmark::kSecond)->Iterations(1);

// A few lines a second into a full store: each take-over brings a few new rows among a thousand held ones.
void BM_LogTrickleIntoAFullStore(benchmark::State& state) {
    runLogStream(state, 20, true);
}
BENCHMARK(BM_LogTrickleIntoAFullStore)->Unit(benchmark::kMillisecond)->Iterations(1);

VELYN_BENCH_MAIN(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return velyn::bench::runWithEventLoop<QApplication>(argc, argv, [] {
        velyn::AppLocalizations::load(velyn::MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    });
}

} // namespace bench_logs_page
