#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointF>
#include <QVariantAnimation>

#include <chrono>

namespace velyn {

// A cubic Bézier easing through (0,0), (x1,y1), (x2,y2), (1,1), as the motion system writes its curves.
QEasingCurve cubicBezier(qreal x1, qreal y1, qreal x2, qreal y2);

// The curves the overlay uses, in one place.
namespace curves {
QEasingCurve ease();               // (0.25, 0.1) (0.25, 1)
QEasingCurve easeOut();            // (0, 0) (0.58, 1)
QEasingCurve standardDecelerate(); // (0, 0) (0, 1)
QEasingCurve fastOutSlowIn();      // (0.4, 0) (0.2, 1)
} // namespace curves

// The linear 0..1 value of an opening (forward) or closing (reverse) transition. Consumers apply their own
// curves to it, so one transition can drive parts that ease differently. With motion off every run jumps to
// its end at once.
class TransitionProgress final : public QObject {
    Q_OBJECT
public:
    explicit TransitionProgress(QObject* parent = nullptr);

    qreal value() const { return m_value; }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

    void forward(std::chrono::milliseconds duration) { runTo(1.0, duration); }
    void reverse(std::chrono::milliseconds duration) { runTo(0.0, duration); }
    // Jumps without animating.
    void set(qreal value);

signals:
    void changed(qreal value);
    // Reached the end a run was heading for.
    void finished(qreal value);

private:
    void runTo(qreal target, std::chrono::milliseconds duration);

    QVariantAnimation m_animation;
    qreal m_value = 0;
};

} // namespace velyn
