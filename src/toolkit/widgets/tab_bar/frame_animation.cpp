/*
 * Computes eased values from a clock reading and drives repaints while something moves. A tween
 * keeps only its ends, start time and motion, so its value can be asked for at any time without
 * stepping it. The ticker polls its owner's `moving` test on a timer and calls `onFrame` on each
 * tick.
 */
#include "widgets/tab_bar/frame_animation.h"

#include "widgets/ui_clock.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>

namespace velyn {

namespace {
constexpr std::chrono::milliseconds kFrameInterval{16};
} // namespace

double easing::linear(double progress) {
    return progress;
}

double easing::ease(double progress) {
    static const QEasingCurve curve = [] {
        QEasingCurve bezier(QEasingCurve::BezierSpline);
        bezier.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1, 1));
        return bezier;
    }();
    return curve.valueForProgress(progress);
}

Tween Tween::start(double from, double to, Motion motion, qint64 now) {
    // Already rests at `to` with a duration of zero, so returning it as it is makes the move
    // instant.
    Tween tween(to);
    if (!motion::enabled() || motion.durationMs <= 0 || from == to)
        return tween;
    tween.m_from = from;
    tween.m_startedAt = now;
    tween.m_motion = motion;
    return tween;
}

double Tween::progressAt(qint64 now) const {
    if (!isRunningAt(now))
        return 1;
    // A clock reading before the start counts as 0. At 50 ms of 200 the share is 0.25, so a linear
    // move from 10 to 30 stands at 15.
    const double share = static_cast<double>(std::max<qint64>(0, now - m_startedAt)) /
                         static_cast<double>(m_motion.durationMs);
    return m_motion.easing(share);
}

double Tween::valueAt(qint64 now) const {
    if (!isRunningAt(now))
        return m_to;
    return m_from + (m_to - m_from) * progressAt(now);
}

bool Tween::isRunningAt(qint64 now) const {
    return m_motion.durationMs > 0 && now - m_startedAt < m_motion.durationMs;
}

FrameTicker::FrameTicker(std::function<bool(qint64)> moving, std::function<void(qint64)> onFrame)
    : m_moving(std::move(moving))
    , m_onFrame(std::move(onFrame))
    , m_timer(std::make_unique<UiTimer>()) {
    QObject::connect(m_timer.get(), &UiTimer::timeout, m_timer.get(), [this] { tick(); });
}

FrameTicker::~FrameTicker() = default;

void FrameTicker::wake() {
    if (!m_timer->isActive() && m_moving(animationClockMillis()))
        m_timer->start(kFrameInterval);
}

bool FrameTicker::isTicking() const {
    return m_timer->isActive();
}

void FrameTicker::tick() {
    const qint64 now = animationClockMillis();
    // The last frame draws the resting state; only then does the ticker go quiet.
    if (!m_moving(now))
        m_timer->stop();
    // Comes after the stop, so a move started in this callback can call wake() and set the timer
    // going again. Stopping afterwards would freeze that move.
    m_onFrame(now);
}

} // namespace velyn
