#include "common/throttle.h"

#include "common/print.h"

#include <QTimer>

namespace velyn {

namespace {

// A throttled or debounced function runs straight from the event loop, where an escaping exception has
// nowhere to go; it is logged instead, and the tag is freed all the same.
void runReportingFailure(const std::function<void()>& function, const char* tool, FunctionTag tag) {
    try {
        function();
    } catch (...) {
        reportUnhandledError(QString::fromLatin1(tool) + QLatin1Char(' ') + enumQName(tag),
                             std::current_exception());
    }
}

} // namespace

namespace detail {

TagTimers::TagTimers(std::function<void(FunctionTag)> onFire)
    : m_onFire(std::move(onFire)) {}

TagTimers::~TagTimers() = default;

void TagTimers::start(FunctionTag tag, std::chrono::milliseconds duration) {
    auto& timer = m_timers[tag];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, [this, tag] { m_onFire(tag); });
    }
    timer->start(duration);
}

void TagTimers::stop(FunctionTag tag) {
    if (const auto it = m_timers.find(tag); it != m_timers.end())
        it->second->stop();
}

} // namespace detail

Throttler::Throttler()
    : m_timers([this](FunctionTag tag) { onWindowEnd(tag); }) {}

bool Throttler::call(FunctionTag tag, std::function<void()> function, std::chrono::milliseconds duration,
                     bool fire) {
    if (m_windows.contains(tag))
        return true;
    Window window{++m_nextSerial, {}};
    if (fire) {
        m_windows.emplace(tag, window);
        m_timers.start(tag, duration);
        runReportingFailure(function, "throttler", tag);
    } else {
        window.trailing = std::move(function);
        m_windows.emplace(tag, std::move(window));
        m_timers.start(tag, duration);
    }
    return false;
}

void Throttler::cancel(FunctionTag tag) {
    m_timers.stop(tag);
    m_windows.erase(tag);
}

void Throttler::onWindowEnd(FunctionTag tag) {
    const auto it = m_windows.find(tag);
    if (it == m_windows.end())
        return;
    const quint64 serial = it->second.serial;
    const std::function<void()> trailing = std::move(it->second.trailing);
    // The tag stays busy while its trailing function runs, so the function cannot reopen its own window.
    if (trailing)
        runReportingFailure(trailing, "throttler", tag);
    // The function may have cancelled the window and a new call opened another; leave that one alone.
    if (const auto now = m_windows.find(tag); now != m_windows.end() && now->second.serial == serial) {
        m_windows.erase(now);
    }
}

Debouncer::Debouncer()
    : m_timers([this](FunctionTag tag) { onFire(tag); }) {}

void Debouncer::call(FunctionTag tag, std::function<void()> function, std::chrono::milliseconds duration) {
    m_pending[tag] = std::move(function);
    m_timers.start(tag, duration);
}

bool Debouncer::flush(FunctionTag tag) {
    if (!m_pending.contains(tag))
        return false;
    m_timers.stop(tag);
    onFire(tag);
    return true;
}

void Debouncer::onFire(FunctionTag tag) {
    const auto it = m_pending.find(tag);
    if (it == m_pending.end())
        return;
    const std::function<void()> function = std::move(it->second);
    m_pending.erase(it);
    if (function)
        runReportingFailure(function, "debouncer", tag);
}

} // namespace velyn
