#include "widgets/ui_clock.h"

#include <QAbstractAnimation>
#include <QAnimationDriver>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace velyn {

namespace {
ManualUiClock* g_manualClock = nullptr;
bool g_motionEnabled = true;
} // namespace

bool motion::enabled() {
    return g_motionEnabled;
}
void motion::setEnabled(bool enabled) {
    g_motionEnabled = enabled;
}

qint64 animationClockMillis() {
    if (const ManualUiClock* clock = ManualUiClock::current())
        return clock->nowMillis();
    static QElapsedTimer monotonic = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return monotonic.elapsed();
}

// ---- UiTimer ----------------------------------------------------------------------------------------------

UiTimer::UiTimer(QObject* parent)
    : QObject(parent) {}

UiTimer::~UiTimer() {
    if (m_deadline && g_manualClock)
        g_manualClock->remove(this);
}

void UiTimer::start(std::chrono::milliseconds interval) {
    stop();
    m_interval = interval;
    if (g_manualClock) {
        m_deadline = g_manualClock->nowMillis() + interval.count();
        g_manualClock->add(this);
        return;
    }
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &UiTimer::fire);
    }
    m_timer->setSingleShot(m_singleShot);
    m_timer->start(interval);
}

void UiTimer::stop() {
    if (m_timer)
        m_timer->stop();
    if (m_deadline) {
        m_deadline.reset();
        if (g_manualClock)
            g_manualClock->remove(this);
    }
}

bool UiTimer::isActive() const {
    return m_deadline.has_value() || (m_timer && m_timer->isActive());
}

void UiTimer::fire() {
    if (m_deadline) {
        // A repeating timer on the manual clock is rearmed before it tells, so a stop() in a slot holds.
        if (m_singleShot || !g_manualClock) {
            m_deadline.reset();
            if (g_manualClock)
                g_manualClock->remove(this);
        } else {
            m_deadline = *m_deadline + std::max<qint64>(1, m_interval.count());
        }
    }
    emit timeout();
}

void UiTimer::singleShot(std::chrono::milliseconds delay, QObject* owner, std::function<void()> fn) {
    auto* timer = new UiTimer(owner);
    timer->setSingleShot(true);
    connect(timer, &UiTimer::timeout, timer, [timer, fn = std::move(fn)] {
        timer->deleteLater();
        fn();
    });
    timer->start(delay);
}

// ---- ManualUiClock ----------------------------------------------------------------------------------------

// Qt's animations all tick from one unified timer; this driver replaces its time source with ours. Qt reads
// `elapsed` as the time since the driver was started, not as a clock, so it counts from there.
struct ManualUiClock::Driver final : QAnimationDriver {
    qint64 now = 0;
    qint64 startedAt = 0;
    qint64 elapsed() const override { return now - startedAt; }

protected:
    void start() override {
        startedAt = now;
        QAnimationDriver::start();
    }
};

namespace {

// Qt registers a started animation, and starts or stops its driver, through queued calls; without an event
// loop turning in between, an animation started under the manual clock would never tick. Delivering them
// before time moves makes an animation start at the time it was started. Each step may queue the next.
void deliverQueuedAnimationSteps() {
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

} // namespace

ManualUiClock::ManualUiClock()
    : m_driver(std::make_unique<Driver>()) {
    Q_ASSERT(!g_manualClock);
    g_manualClock = this;
    m_driver->install();
}

ManualUiClock::~ManualUiClock() {
    for (const QPointer<UiTimer>& timer : std::as_const(m_timers)) {
        if (timer)
            timer->m_deadline.reset();
    }
    m_driver->uninstall();
    g_manualClock = nullptr;
}

ManualUiClock* ManualUiClock::current() {
    return g_manualClock;
}

void ManualUiClock::add(UiTimer* timer) {
    if (!m_timers.contains(timer))
        m_timers.append(timer);
}

void ManualUiClock::remove(UiTimer* timer) {
    m_timers.removeAll(timer);
}

void ManualUiClock::setTime(qint64 now) {
    deliverQueuedAnimationSteps();
    m_now = now;
    m_driver->now = now;
    // Only a running driver ticks: advancing a stopped one would make Qt start it again with nothing to run.
    if (m_driver->isRunning())
        m_driver->advance();
}

void ManualUiClock::advance(std::chrono::milliseconds by) {
    const qint64 target = m_now + by.count();
    constexpr qint64 kFrame = 16;
    while (true) {
        UiTimer* next = nullptr;
        for (const QPointer<UiTimer>& timer : std::as_const(m_timers)) {
            if (timer && timer->m_deadline && *timer->m_deadline <= target &&
                (!next || *timer->m_deadline < *next->m_deadline))
                next = timer;
        }
        const qint64 stop = next ? *next->m_deadline : target;
        while (m_now + kFrame < stop)
            setTime(m_now + kFrame);
        setTime(stop);
        if (!next)
            break;
        next->fire();
    }
    m_timers.removeAll(nullptr);
}

} // namespace velyn

#include "moc_ui_clock.cpp"
