#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace velyn {

// A timer of the toolkit's time. On the real clock it is a QTimer; while a ManualUiClock is installed it
// fires only when that clock is advanced past its deadline, so tests and screenshots drive every delay
// (notice durations, entrance delays, the render pause) without waiting.
class UiTimer final : public QObject {
    Q_OBJECT
public:
    explicit UiTimer(QObject* parent = nullptr);
    ~UiTimer() override;

    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    // (Re)starts the timer: it fires `interval` from now.
    void start(std::chrono::milliseconds interval);
    void stop();
    bool isActive() const;
    std::chrono::milliseconds interval() const { return m_interval; }

    // Runs `fn` once after `delay`, unless `owner` has been destroyed by then.
    static void singleShot(std::chrono::milliseconds delay, QObject* owner, std::function<void()> fn);

signals:
    void timeout();

private:
    friend class ManualUiClock;
    void fire();

    std::chrono::milliseconds m_interval{0};
    bool m_singleShot = false;
    QTimer* m_timer = nullptr;          // on the real clock
    std::optional<qint64> m_deadline;   // on a manual clock, in its milliseconds
};

// The toolkit's time while it exists: UiTimers and Qt's animations (through an animation driver) move only
// when `advance` is called. One at a time; it must outlive every timer started under it.
class ManualUiClock final {
public:
    ManualUiClock();
    ~ManualUiClock();
    ManualUiClock(const ManualUiClock&) = delete;
    ManualUiClock& operator=(const ManualUiClock&) = delete;

    // The installed clock, or none on the real clock.
    static ManualUiClock* current();

    qint64 nowMillis() const { return m_now; }
    // Moves time forward, firing due timers in deadline order and stepping animations in frames of at
    // most 16 ms, so that what a timer starts animates within the same call. Before each frame it delivers
    // the queued calls (QEvent::MetaCall) through which Qt starts and stops animations; other queued calls
    // run then too, as they would while time passes. `advance(0ms)` runs what is due now.
    void advance(std::chrono::milliseconds by);

private:
    friend class UiTimer;
    void add(UiTimer* timer);
    void remove(UiTimer* timer);
    void setTime(qint64 now);

    struct Driver;
    std::unique_ptr<Driver> m_driver;
    qint64 m_now = 0;
    QList<QPointer<UiTimer>> m_timers;
};

// The toolkit's animation time in milliseconds: the manual clock's while one is installed, else a monotonic
// clock. Animated values are functions of this time, so a paint, a tick and a test read the same value.
qint64 animationClockMillis();

// The switch that turns the toolkit's animations off: every transition then jumps to its end at once.
// On by default; tests and screenshots may turn it off.
namespace motion {
bool enabled();
void setEnabled(bool enabled);
} // namespace motion

} // namespace velyn
