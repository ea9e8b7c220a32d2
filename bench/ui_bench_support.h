#pragma once

// What the screen benchmarks share: the process's CPU time, a paint counter and a stretch of the real event
// loop during which the program runs as it would on screen.

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <ctime>

namespace velyn::bench {

// CPU seconds of the whole process, every thread.
inline double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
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

// Lets the event loop run for `duration` of real time; a benchmark's own measurement window.
inline void runEventLoopFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace velyn::bench
