#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace velyn {

// The program's wall clock. Everything that stamps or compares times (identifiers, log lines, ages,
// expiry checks) reads it through here, so that tests can set the time.
class Clock {
public:
    virtual ~Clock() = default;

    // Microseconds since 1970-01-01T00:00:00Z.
    virtual qint64 nowMicros() const = 0;

    qint64 nowMillis() const;
    QDateTime nowLocal() const;
    QDateTime nowUtc() const;

    // The process-wide clock: the system clock unless a test installed another one.
    static const Clock& instance();

private:
    friend class ScopedClock;
    static const Clock* swap(const Clock* clock);
};

class SystemClock final : public Clock {
public:
    qint64 nowMicros() const override;
};

// A clock that only moves when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 micros = 0) : m_micros(micros) {}
    static ManualClock atMillis(qint64 millis) { return ManualClock(millis * 1000); }

    qint64 nowMicros() const override { return m_micros; }
    void setMicros(qint64 micros) { m_micros = micros; }
    void setMillis(qint64 millis) { m_micros = millis * 1000; }
    void advanceMillis(qint64 millis) { m_micros += millis * 1000; }

private:
    qint64 m_micros;
};

// Installs a clock as the process-wide one for the lifetime of this object.
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock) : m_previous(Clock::swap(&clock)) {}
    ~ScopedClock() { Clock::swap(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* m_previous;
};

} // namespace velyn
