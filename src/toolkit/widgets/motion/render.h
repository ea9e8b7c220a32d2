#pragma once

#include "widgets/ui_clock.h"

#include <QObject>
#include <QPointer>

#include <chrono>

class QWidget;

namespace velyn {

// Stops painting a while after the main window was hidden or minimised, and starts it again as soon as the
// user can see the window. While the proxy runs the state changes every second; without this every change
// would still lay out and paint a window nobody looks at, and decorative animations would keep ticking.
//
// Paused means: the target window's updates are disabled (Qt then neither paints it nor its children) and
// `isPaused` is true, which the toolkit's animations read to jump to their end instead of running.
// Timers, state updates and the core connection are not touched.
class Render final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pauseDelay{5000};

    explicit Render(QObject* parent = nullptr);
    ~Render() override;

    // The window whose painting stops. Held weakly: a window that goes simply stops being paused.
    void setTarget(QWidget* target);

    // Asks for a pause `pauseDelay` from now. A pause already pending keeps its deadline: repeated
    // requests do not push it back.
    void pause();
    // Cancels a pending pause, and restarts painting at once when paused (one repaint catches up with
    // everything that changed meanwhile).
    void resume();
    // Painting now, and a pause again `pauseDelay` later unless something else happens first.
    void active();

    bool isPaused() const { return m_paused; }
    bool isPausePending() const { return m_pending.isActive(); }

signals:
    void pausedChanged(bool paused);

private:
    void pauseNow();
    void resumeNow();

    UiTimer m_pending;
    QPointer<QWidget> m_target;
    bool m_paused = false;
};

// The program's one Render, made on first use and owned by the application object (it ends with it).
// Inside a widget write `velyn::render()`: QWidget::render hides it.
Render& render();

} // namespace velyn
