#pragma once

#include "widgets/ui_clock.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <vector>

namespace velyn::motion {

// The one clock of the continuous decorations (the connect button's ripples, the status dot's pulse): a
// frame every 50 ms for all of them on a single timer. Such slow, endless motion looks as smooth at 20
// frames a second as at the display's 60, and each frame wakes the program, lays out nothing but still
// costs a paint; Qt's animation driver would tick every running animation 60 times a second.
//
// It runs only while something has joined; it is a timer of the toolkit's time, so a manual clock drives it.
class DecorationTicker final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFrame{50};

    // Calls `frame(now)` on every tick, `now` in `animationClockMillis`, until `leave(owner)` or the owner's
    // end. Joining again replaces the frame.
    void join(QObject* owner, std::function<void(qint64 now)> frame);
    void leave(QObject* owner);
    bool hasJoined(const QObject* owner) const;

    // Whether its timer runs: only while something has joined.
    bool isTicking() const { return m_timer.isActive(); }
    int joinedCount() const;

    // The program's one ticker, owned by the application object.
    static DecorationTicker& instance();
    // Leaves the ticker if there is one: what ends after the application object makes none again.
    static void leaveIfAny(QObject* owner);

private:
    explicit DecorationTicker(QObject* parent);
    void tick();

    struct Joined {
        QPointer<QObject> owner;
        std::function<void(qint64)> frame;
    };
    std::vector<Joined> m_joined;
    UiTimer m_timer;
};

} // namespace velyn::motion
