/*
 * Turns a burst of requests into one callback by starting a single-shot timer only when none is
 * running, so later requests never postpone the call, and the first request after it opens a new
 * window.
 */
#include "widgets/trailing_throttle.h"

#include "widgets/ui_clock.h"

namespace velyn {

TrailingThrottle::TrailingThrottle(std::chrono::milliseconds window, std::function<void()> fire,
                                   QObject* parent)
    : QObject(parent)
    , m_timer(new UiTimer(this))
    , m_fire(std::move(fire))
    , m_window(window) {
    m_timer->setSingleShot(true);
    connect(m_timer, &UiTimer::timeout, this, [this] {
        if (m_fire)
            m_fire();
    });
}

void TrailingThrottle::request() {
    if (m_timer->isActive())
        return;
    m_timer->start(m_window);
}

bool TrailingThrottle::isPending() const {
    return m_timer->isActive();
}

} // namespace velyn

#include "moc_trailing_throttle.cpp"
