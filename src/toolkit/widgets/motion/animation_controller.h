#pragma once

#include <QObject>
#include <QVariantAnimation>

#include <chrono>

namespace velyn::motion {

// Whether decorative motion runs now: motion is on (`motion::enabled`) and painting is not paused
// (`Render`). Otherwise every animation jumps straight to where it was going.
bool shouldAnimate();

// How often a running controller moves: with the display, through Qt's animation timer (about 60 times a
// second), for the transitions the eye follows; or on the shared `DecorationTicker` (20 times a second) for
// the slow, endless decorations that run while the window simply shows, where the display's rate would
// only cost.
enum class Pace { display, decoration };

// A value that moves between 0 and 1 over a fixed duration: the clock of one animated element, owned by it
// (a child QObject, or a member) so that it stops with it. Looks and curves are applied to the value by the
// element; the controller itself is linear in time. It ticks on the toolkit's time (Qt's animation timer, or
// the decoration ticker), so the toolkit's manual clock drives it in tests, and it costs nothing while it
// rests.
class AnimationController final : public QObject {
    Q_OBJECT
public:
    explicit AnimationController(std::chrono::milliseconds duration = {}, QObject* parent = nullptr,
                                 Pace pace = Pace::display);
    ~AnimationController() override;

    Pace pace() const { return m_pace; }

    qreal value() const { return m_value; }
    // Stops any run and puts the value there without animating.
    void setValue(qreal value);

    // Runs to 1 (forward) or 0 (reverse) from wherever the value is, taking the part of the duration that
    // the remaining distance needs; so a reversal midway takes as long as the way back is.
    void forward() { animateTo(1.0); }
    void reverse() { animateTo(0.0); }
    // The same with another full duration from now on (a layer that opens in 300 ms and closes in 200).
    void forward(std::chrono::milliseconds duration) {
        m_duration = duration;
        animateTo(1.0);
    }
    void reverse(std::chrono::milliseconds duration) {
        m_duration = duration;
        animateTo(0.0);
    }
    void animateTo(qreal target);

    // Ends a run at its target at once.
    void finish();

    bool isAnimating() const { return m_decorating || m_animation.state() == QAbstractAnimation::Running; }
    std::chrono::milliseconds duration() const { return m_duration; }

    // How many controllers are running in the whole program; idle screens have none.
    static int runningCount();

signals:
    void valueChanged(qreal value);
    // The value reached the target of a run (also when it jumped there).
    void completed();

private:
    void stopRun();
    void setDecorating(bool decorating);
    void onDecorationFrame(qint64 now);
    void onTick(const QVariant& value);
    void onStateChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState);

    std::chrono::milliseconds m_duration;
    Pace m_pace;
    QVariantAnimation m_animation;
    // A run on the decoration ticker: from where, since when (animation clock) and for how long.
    bool m_decorating = false;
    qreal m_runFrom = 0.0;
    qint64 m_runStartedAt = 0;
    qint64 m_runDuration = 0;
    qreal m_value = 0.0;
    qreal m_target = 0.0;
};

} // namespace velyn::motion
