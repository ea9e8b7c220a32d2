#pragma once

#include "widgets/ui_clock.h"

#include <QtGlobal>

#include <functional>
#include <memory>

namespace velyn {

// Maps the share of a move's duration that has passed (0 to 1) to the share of the distance covered.
using Easing = double (*)(double progress);

namespace easing {
double linear(double progress);
// The toolkit's "ease" curve: a cubic Bézier through (0.25, 0.1) and (0.25, 1.0).
double ease(double progress);
} // namespace easing

struct Motion {
    qint64 durationMs = 0;
    Easing easing = easing::linear;
};

// A number on its way from one value to another. Moves take no time while the toolkit's motion is switched
// off, or when their duration is zero.
class Tween {
public:
    Tween() = default;
    explicit Tween(double restingAt)
        : m_from(restingAt)
        , m_to(restingAt) {}

    static Tween start(double from, double to, Motion motion, qint64 now);

    double valueAt(qint64 now) const;
    // The eased share of the move covered (1 once it has ended).
    double progressAt(qint64 now) const;
    bool isRunningAt(qint64 now) const;
    double target() const { return m_to; }

private:
    double m_from = 0;
    double m_to = 0;
    qint64 m_startedAt = 0;
    Motion m_motion;
};

// Hands its owner a frame about sixty times a second while the owner says something moves, and stops by
// itself on the first frame at which nothing does, so an idle widget costs nothing.
class FrameTicker final {
public:
    // `moving(now)` tells whether another frame is needed; `onFrame(now)` draws one.
    FrameTicker(std::function<bool(qint64)> moving, std::function<void(qint64)> onFrame);
    ~FrameTicker();
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

    // Called after starting a move: ticks until `moving` turns false (not at all if nothing moves).
    void wake();
    bool isTicking() const;

private:
    void tick();

    std::function<bool(qint64)> m_moving;
    std::function<void(qint64)> m_onFrame;
    std::unique_ptr<UiTimer> m_timer;
};

} // namespace velyn
