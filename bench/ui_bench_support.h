#pragma once

// What the screen benchmarks share beyond bench_support.h: the process's CPU time, a paint counter and the
// root a page is measured in.

#include "bench_support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

namespace velyn::bench {

// CPU seconds of the whole process, every thread.
inline double processCpuSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// Counts paint events of one object, or of the whole program by default.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QObject* watched = QCoreApplication::instance())
        : m_watched(watched) {
        m_watched->installEventFilter(this);
    }
    ~PaintCounter() override { m_watched->removeEventFilter(this); }

    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private:
    QObject* m_watched;
};

// Lays the page out edge to edge in a root of the narrow window size (not shown yet).
inline void fillRoot(QWidget& root, QWidget* page, QSize size = QSize(420, 860)) {
    root.resize(size);
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

} // namespace velyn::bench
