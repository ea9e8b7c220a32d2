// The overlay's response: from a request for a dialog or a side sheet to its first painted frame, offscreen,
// over a root view holding a page of ordinary widgets. The blurred backdrop is part of what is measured.

#include "bench_support.h"
#include "l10n/app_localizations.h"
#include "widgets/common_dialog.h"
#include "widgets/overlay_host.h"
#include "widgets/sheets.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace bench_overlay {

using namespace velyn;

// A root view of a typical size with some content, and the overlay over it.
struct Scene {
    Scene() {
        view.resize(1000, 700);
        auto* layout = new QVBoxLayout(&view);
        for (int i = 0; i < 12; ++i)
            layout->addWidget(
                new QLabel(QStringLiteral("Row %1 of the page under the overlay").arg(i), &view));
        host = new OverlayHost(view);
        view.show();
        QApplication::processEvents();
    }

    // Paints the top layer into an offscreen frame, as the first frame after the request would.
    void paintFirstFrame() {
        OverlayLayer* top = host->topLayer();
        frame.fill(Qt::transparent);
        top->render(&frame);
    }

    void closeAll() {
        while (OverlayLayer* top = host->topLayer())
            delete top;
        QApplication::processEvents();
    }

    QWidget view;
    OverlayHost* host = nullptr;
    QPixmap frame{1000, 700};
};

void BM_DialogRequestToFirstFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        auto task = showConfirmDialog(*scene.host, QStringLiteral("Do you want to pass the address on?"));
        scene.paintFirstFrame();
        state.PauseTiming();
        scene.closeAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DialogRequestToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_SideSheetRequestToFirstFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        auto task = showSheetAny(scene.view, [](SheetType type) {
            return new AdaptiveSheetScaffold(type, new QLabel(QStringLiteral("Settings")),
                                             QStringLiteral("Title"));
        });
        scene.paintFirstFrame();
        state.PauseTiming();
        scene.closeAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SideSheetRequestToFirstFrame)->Unit(benchmark::kMillisecond);

VELYN_BENCH_MAIN(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return velyn::bench::runWithEventLoop<QApplication>(argc, argv, [] {
        velyn::AppLocalizations::load(velyn::MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    });
}

} // namespace bench_overlay
