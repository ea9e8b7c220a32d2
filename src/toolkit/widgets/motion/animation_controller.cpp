/*
 * Moves a value linearly in time from where it stands to a target, on Qt's animation or on the
 * shared decoration ticker. Both ways store the value in `m_value`, announce changes through
 * `valueChanged` and end a finished run with `completed`. Starting a run or setting a value first
 * stops the run in progress.
 */
#include "widgets/motion/animation_controller.h"

#include "widgets/motion/decoration_ticker.h"
#include "widgets/motion/render.h"
#include "widgets/ui_clock.h"

#include <algorithm>
#include <cmath>

namespace velyn::motion {

namespace {
// Display runs are counted in `onStateChanged` and decoration runs in `setDecorating`, so a run
// counts once.
int g_running = 0;
} // namespace

bool shouldAnimate() {
    return enabled() && !render().isPaused();
}

AnimationController::AnimationController(std::chrono::milliseconds duration, QObject* parent, Pace pace)
    : QObject(parent)
    , m_duration(duration)
    , m_pace(pace) {
    connect(&m_animation, &QVariantAnimation::valueChanged, this, &AnimationController::onTick);
    connect(&m_animation, &QAbstractAnimation::stateChanged, this, &AnimationController::onStateChanged);
    connect(&m_animation, &QAbstractAnimation::finished, this, &AnimationController::completed);
    // Nobody sees a paused window: whatever runs there skips to its end instead of ticking.
    connect(&render(), &Render::pausedChanged, this, [this](bool paused) {
        if (paused)
            finish();
    });
}

AnimationController::~AnimationController() {
    // Not through stop(): the animation's own signals must not reach a controller being destroyed.
    m_animation.disconnect(this);
    // With the signals disconnected, `onStateChanged` can no longer take this run off the count,
    // so it is done here.
    if (isAnimating())
        --g_running;
    if (m_decorating)
        DecorationTicker::leaveIfAny(this);
}

int AnimationController::runningCount() {
    return g_running;
}

void AnimationController::stopRun() {
    // Stopping by hand does not make Qt emit `finished`, so an interrupted run sends no
    // `completed`.
    m_animation.stop();
    setDecorating(false);
}

void AnimationController::setDecorating(bool decorating) {
    // Keeps the count and the ticker membership balanced when called twice with the same state.
    if (m_decorating == decorating)
        return;
    m_decorating = decorating;
    if (decorating) {
        ++g_running;
        DecorationTicker::instance().join(this, [this](qint64 now) { onDecorationFrame(now); });
    } else {
        --g_running;
        DecorationTicker::leaveIfAny(this);
    }
}

void AnimationController::onDecorationFrame(qint64 now) {
    const qreal share =
        std::clamp(qreal(now - m_runStartedAt) / qreal(std::max<qint64>(1, m_runDuration)), 0.0, 1.0);
    // With a start at 1000, a duration of 200 and `now` at 1050 the share is 0.25, so a run from 1
    // to 0 stands at 0.75. At the end, `setValue` leaves the ticker before `completed` goes out,
    // so a listener may start the next run from its slot.
    if (share >= 1.0) {
        setValue(m_target);
        emit completed();
        return;
    }
    const qreal next = m_runFrom + (m_target - m_runFrom) * share;
    if (next == m_value)
        return;
    m_value = next;
    emit valueChanged(m_value);
}

void AnimationController::setValue(qreal value) {
    stopRun();
    m_target = value;
    if (m_value == value)
        return;
    m_value = value;
    emit valueChanged(m_value);
}

void AnimationController::animateTo(qreal target) {
    const qreal distance = std::abs(target - m_value);
    // With a full duration of 300 ms, going from 0.4 to 1 takes 180 ms. At the target already, the
    // duration is 0 and `completed` is emitted at once.
    const auto duration = qRound(static_cast<qreal>(m_duration.count()) * distance);
    if (!shouldAnimate() || duration <= 0) {
        setValue(target);
        emit completed();
        return;
    }
    // A run already heading there keeps its timing, even if `m_duration` has just changed.
    if (isAnimating() && m_target == target)
        return;
    stopRun();
    m_target = target;
    if (m_pace == Pace::decoration) {
        m_runFrom = m_value;
        m_runStartedAt = animationClockMillis();
        m_runDuration = duration;
        setDecorating(true);
        return;
    }
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(target);
    m_animation.setDuration(duration);
    m_animation.start();
}

void AnimationController::finish() {
    // At rest there is nothing to end, and no `completed` is sent.
    if (!isAnimating())
        return;
    setValue(m_target);
    emit completed();
}

void AnimationController::onTick(const QVariant& value) {
    if (!isAnimating())
        return; // the start value, re-emitted when a run is set up
    const qreal next = value.toReal();
    if (next == m_value)
        return;
    m_value = next;
    emit valueChanged(m_value);
}

void AnimationController::onStateChanged(QAbstractAnimation::State newState,
                                         QAbstractAnimation::State oldState) {
    if (newState == QAbstractAnimation::Running)
        ++g_running;
    else if (oldState == QAbstractAnimation::Running)
        --g_running;
}

} // namespace velyn::motion

#include "moc_animation_controller.cpp"
