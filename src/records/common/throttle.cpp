#include "common/throttle.h"

#include "common/print.h"

#include <QTimer>

namespace velyn {

Debouncer::Debouncer() = default;

Debouncer::~Debouncer() = default;

void Debouncer::call(FunctionTag tag, std::function<void()> function, std::chrono::milliseconds duration) {
    m_pending[tag] = std::move(function);
    auto& timer = m_timers[tag];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, [this, tag] { onFire(tag); });
    }
    timer->start(duration);
}

bool Debouncer::flush(FunctionTag tag) {
    if (!m_pending.contains(tag))
        return false;
    m_timers.at(tag)->stop();
    onFire(tag);
    return true;
}

void Debouncer::onFire(FunctionTag tag) {
    const auto it = m_pending.find(tag);
    if (it == m_pending.end())
        return;
    const std::function<void()> function = std::move(it->second);
    m_pending.erase(it);
    if (!function)
        return;
    // The function runs straight from the event loop, where an escaping exception has nowhere to go; it
    // is logged instead, and the tag is free all the same.
    try {
        function();
    } catch (...) {
        reportUnhandledError(QStringLiteral("debouncer ") + enumQName(tag), std::current_exception());
    }
}

} // namespace velyn
