/*
 * Keeps the times of granted uses and drops those that left the window; a refused call records
 * nothing, so asking again does not lengthen the wait.
 */
#include "common/use_budget.h"

#include "common/clock.h"

namespace velyn {

bool UseBudget::take() {
    const qint64 now = (m_clock ? *m_clock : Clock::instance()).nowMillis();
    m_uses.removeIf([this, now](qint64 use) { return now - use >= m_window.count(); });
    if (m_uses.size() >= m_count)
        return false;
    m_uses.append(now);
    return true;
}

} // namespace velyn
