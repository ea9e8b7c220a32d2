/*
 * Builds easing curves and runs a value towards 0 or 1 in linear time. Both set and runTo stop the
 * current run first, and a run stopped part-way sends no finished signal. A run that has nowhere
 * to go or may not animate still sends changed and then finished, before runTo returns.
 */
#include "widgets/overlay_motion.h"

#include "widgets/ui_clock.h"

#include <cmath>

namespace velyn {

QEasingCurve cubicBezier(qreal x1, qreal y1, qreal x2, qreal y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

namespace curves {
QEasingCurve ease() {
    return cubicBezier(0.25, 0.1, 0.25, 1.0);
}
QEasingCurve easeOut() {
    return cubicBezier(0.0, 0.0, 0.58, 1.0);
}
QEasingCurve standardDecelerate() {
    return cubicBezier(0.0, 0.0, 0.0, 1.0);
}
QEasingCurve fastOutSlowIn() {
    return cubicBezier(0.4, 0.0, 0.2, 1.0);
}
} // namespace curves

TransitionProgress::TransitionProgress(QObject* parent)
    : QObject(parent) {
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_value = value.toReal();
        emit changed(m_value);
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] { emit finished(m_value); });
}

void TransitionProgress::set(qreal value) {
    m_animation.stop();
    m_value = value;
    emit changed(m_value);
}

void TransitionProgress::runTo(qreal target, std::chrono::milliseconds duration) {
    m_animation.stop();
    // qFuzzyCompare is relative and fails near zero, so both sides are shifted by 1.
    if (!motion::enabled() || duration.count() <= 0 || qFuzzyCompare(m_value + 1, target + 1)) {
        set(target);
        emit finished(m_value);
        return;
    }
    // A run that starts part-way (a close during the opening) takes its share of the duration.
    const qreal distance = std::abs(target - m_value);
    // Closing from 0.4 with 300 ms takes 120 ms, which keeps the speed constant.
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(target);
    m_animation.setDuration(std::max(1, int(std::lround(duration.count() * distance))));
    m_animation.start();
}

} // namespace velyn
