/*
 * A box lays out its child but keeps it concealed until its entrance is over. The first show
 * starts the delay timer, the timer starts a snapshot transition, and the end of that transition
 * lifts the concealment and emits `entered`. When animation is not allowed, the box goes straight
 * to the reveal. The look functions turn a progress value into the opacity, shift and scale of the
 * incoming content.
 */
#include "widgets/motion/entrance.h"

#include "widgets/motion/animation_controller.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace velyn::motion {

namespace looks {

Look growth(QPointF beginOffset) {
    return [beginOffset](qreal t) {
        TransitionLook look;
        look.incoming.opacity = curves::easeOut.at(t);
        // An offset of 0.05 is applied in full at 0 and has shrunk to nothing at 1.
        look.incoming.relativeShift = beginOffset * (1.0 - curves::easeOutCubic.at(t));
        return look;
    };
}

Look fadeScaleEnter() {
    constexpr qreal opaqueAt = 0.3;
    constexpr qreal startScale = 0.7;
    return [](qreal t) {
        TransitionLook look;
        // Opacity is linear here: progress 0.15 gives 0.5, while the scale keeps growing until
        // progress 1.
        look.incoming.opacity = interval(0.0, opaqueAt, t);
        look.incoming.scale = lerp(startScale, 1.0, curves::linearOutSlowIn.at(t));
        return look;
    };
}

} // namespace looks

EntranceBox::EntranceBox(QWidget* child, std::chrono::milliseconds delay,
                         SnapshotTransition::Options entrance, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_delay(delay)
    , m_entrance(std::move(entrance)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_concealment.emplace(child);
    m_delayTimer.setSingleShot(true);
    connect(&m_delayTimer, &UiTimer::timeout, this, &EntranceBox::begin);
}

EntranceBox::~EntranceBox() {
    // The child goes with the box; nothing is to be shown again.
    if (m_concealment)
        m_concealment->release();
}

void EntranceBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; only the first may start the
    // entrance.
    if (m_mounted)
        return;
    m_mounted = true;
    if (!shouldAnimate())
        reveal();
    else
        m_delayTimer.start(m_delay);
}

void EntranceBox::begin() {
    // Asked again because motion may have been switched off, or painting paused, during the delay.
    if (!shouldAnimate()) {
        reveal();
        return;
    }
    m_phase = Phase::entering;
    m_transition = new SnapshotTransition(this, {}, SnapshotLayer::live(m_child), m_entrance);
    // Connected before `start()`, so that even a finish emitted from inside that call would reach
    // `reveal`.
    connect(m_transition, &SnapshotTransition::finished, this, &EntranceBox::reveal);
    m_transition->start();
}

void EntranceBox::reveal() {
    m_delayTimer.stop();
    // The concealment and the phase are settled before the signal, so a slot of `entered` finds
    // the box in its final state.
    m_concealment.reset();
    m_phase = Phase::entered;
    emit entered();
}

GrowthAnimation::GrowthAnimation(QWidget* child, std::chrono::milliseconds delay, QWidget* parent)
    : GrowthAnimation(child, delay, defaultDuration, defaultBeginOffset, parent) {}

GrowthAnimation::GrowthAnimation(QWidget* child, std::chrono::milliseconds delay,
                                 std::chrono::milliseconds duration, QPointF beginOffset, QWidget* parent)
    : EntranceBox(child, delay, {looks::growth(beginOffset), duration}, parent) {}

FadeScaleEnterBox::FadeScaleEnterBox(QWidget* child, QWidget* parent)
    : EntranceBox(child, std::chrono::milliseconds(0),
                  {looks::fadeScaleEnter(), duration, curves::easeInOut.easing()}, parent) {}

} // namespace velyn::motion

#include "moc_entrance.cpp"
