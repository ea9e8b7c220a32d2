/*
 * Derives milliseconds and date-times from one microsecond reading, and keeps the process-wide
 * clock in an atomic pointer.
 */
#include "common/clock.h"

#include <atomic>
#include <chrono>

namespace velyn {

namespace {
const SystemClock systemClock;
std::atomic<const Clock*> current{&systemClock};
} // namespace

qint64 Clock::nowMillis() const {
    // Plain division would round -1 to 0; here -1 and -1000 both give -1, and -1001 gives -2.
    const qint64 micros = nowMicros();
    // Toward minus infinity, so that times before 1970 still truncate consistently.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

QDateTime Clock::nowLocal() const { return QDateTime::fromMSecsSinceEpoch(nowMillis()); }

QDateTime Clock::nowUtc() const { return QDateTime::fromMSecsSinceEpoch(nowMillis(), Qt::UTC); }

const Clock& Clock::instance() { return *current.load(); }

// Returns the replaced clock so the caller can restore it.
const Clock* Clock::swap(const Clock* clock) { return current.exchange(clock); }

qint64 SystemClock::nowMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace velyn
