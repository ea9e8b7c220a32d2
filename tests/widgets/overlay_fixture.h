#pragma once

#include "support/ui_flush.h"

#include "l10n/app_localizations.h"
#include "widgets/overlay_host.h"
#include "widgets/ui_clock.h"

#include <QApplication>
#include <QCoroTask>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velyn::test {

// What a started dialog, sheet or page has given its opener so far.
template <typename T> struct Outcome {
    bool done = false;
    std::optional<T> value;
};

template <typename T>
QCoro::Task<void> captureInto(QCoro::Task<std::optional<T>> task, std::shared_ptr<Outcome<T>> outcome) {
    outcome->value = co_await std::move(task);
    outcome->done = true;
}

// Starts an opener and records what it gets, without waiting for it.
template <typename T> std::shared_ptr<Outcome<T>> start(QCoro::Task<std::optional<T>> task) {
    auto outcome = std::make_shared<Outcome<T>>();
    captureInto(std::move(task), outcome);
    return outcome;
}

// A shown root view of a given size with the overlay over it, on the manual clock.
class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLocalizations::load(MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
        view = std::make_unique<QWidget>();
        view->resize(800, 600);
        host = new OverlayHost(*view);
        view->show();
        flush();
    }

    // Everything the test left behind (layers closing, objects waiting for deletion) goes while the manual
    // clock still drives it; left to the next test, its animations would run on the real clock.
    void TearDown() override {
        view.reset();
        flush();
    }

    void resizeView(int width, int height) {
        view->resize(width, height);
        QApplication::processEvents();
    }

    // Runs what is queued: Qt starts a new animation's ticking from the event loop, and layers end there.
    static void flush() { flushQueued(); }

    // Moves the toolkit's time once what was just started is ticking.
    void tick(std::chrono::milliseconds by) {
        flush();
        clock.advance(by);
    }

    // Lets transitions finish and queued endings run (an ending may start another transition).
    void settle(std::chrono::milliseconds by = std::chrono::milliseconds(400)) {
        tick(by);
        tick(by);
        flush();
    }

    // A click at a point of the overlay.
    void tapOverlay(QPoint at) {
        QWidget* target = host->childAt(at);
        if (!target)
            target = host;
        const QPoint local = target->mapFrom(host, at);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
        QApplication::processEvents();
    }

    ManualUiClock clock; // first: outlives every timer and animation
    std::unique_ptr<QWidget> view;
    OverlayHost* host = nullptr;
};

} // namespace velyn::test
