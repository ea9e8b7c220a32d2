#pragma once

// What the screen benchmarks share beyond bench_support.h: the process's CPU time and a paint counter.

#include "bench_support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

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

} // namespace velyn::bench
