/*
 * Switches a target widget's updates off and on and announces each change through `pausedChanged`.
 * Pausing waits for a single-shot timer, while resuming cancels that wait and takes effect at
 * once.
 */
#include "widgets/motion/render.h"

#include "common/print.h"

#include <QCoreApplication>
#include <QWidget>

namespace velyn {

Render::Render(QObject* parent)
    : QObject(parent) {
    m_pending.setSingleShot(true);
    connect(&m_pending, &UiTimer::timeout, this, &Render::pauseNow);
}

Render::~Render() = default;

void Render::setTarget(QWidget* target) {
    // The old target gets its updates back before the new one takes over the paused state.
    if (m_target && m_paused)
        m_target->setUpdatesEnabled(true);
    m_target = target;
    if (m_target && m_paused)
        m_target->setUpdatesEnabled(false);
}

void Render::pause() {
    // A repeated call does not extend the wait; `active()` does, as it stops the timer first.
    if (m_pending.isActive())
        return;
    m_pending.start(pauseDelay);
}

void Render::resume() {
    m_pending.stop();
    resumeNow();
}

void Render::active() {
    resume();
    pause();
}

void Render::pauseNow() {
    if (m_paused)
        return;
    // Set before the signal, so that slots calling `shouldAnimate()` already see the pause.
    m_paused = true;
    if (m_target)
        m_target->setUpdatesEnabled(false);
    commonPrint().log(QStringLiteral("pause"));
    emit pausedChanged(true);
}

void Render::resumeNow() {
    if (!m_paused)
        return;
    m_paused = false;
    if (m_target) {
        m_target->setUpdatesEnabled(true);
        m_target->update();
    }
    commonPrint().log(QStringLiteral("resume"));
    emit pausedChanged(false);
}

Render& render() {
    static QPointer<Render> instance;
    if (!instance)
        instance = new Render(QCoreApplication::instance());
    return *instance;
}

} // namespace velyn

#include "moc_render.cpp"
