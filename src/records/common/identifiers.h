#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <cstddef>
#include <optional>

namespace velyn {

// Time-ordered 64-bit identifiers of profiles, scripts and rules:
//   bits 22..63  milliseconds since 2024-01-01T00:00:00Z
//   bits 12..21  worker number (always 1)
//   bits  0..11  sequence within the millisecond
// Not thread-safe: the main thread uses `snowflake()`, a worker makes an instance of its own.
class Snowflake {
public:
    static constexpr qint64 kEpochMillis = 1704067200000; // 2024-01-01T00:00:00Z
    static constexpr qint64 kWorkerId = 1;

    // The next identifier, stamped with Clock::instance(). Throws std::invalid_argument when the clock
    // went back behind the last identifier's millisecond; the generator is then left as it was.
    qint64 id();

private:
    qint64 m_lastTimestamp = -1;
    qint64 m_sequence = 0;
};

// The main thread's generator, made on first use.
Snowflake& snowflake();

namespace Ids {

// A fresh text identifier: the time in microseconds since 1970 followed by 8 random letters a-z
// (24 characters today). Used for core command identifiers and temporary file names.
QString id();

// An identifier of `id`'s form held as its two parts, so that it is compared and hashed in a step or two
// rather than character by character (the core's replies are matched to waiting calls by it).
struct TimedId {
    qint64 micros = 0;
    // The 8 letters, 5 bits each, the first in the highest bits.
    quint64 letters = 0;

    // A fresh one: now, and 8 random letters.
    static TimedId draw();
    // The identifier that `text` writes; none when it is no text of this form (exactly as `text()` would
    // write it: no sign but a leading minus, no leading zeros, 8 letters a-z).
    static std::optional<TimedId> read(QStringView text);

    QString text() const;
    // The text in Latin-1 (it is ASCII), at the end of `out`.
    void appendTo(QByteArray& out) const;

    friend bool operator==(const TimedId&, const TimedId&) = default;
};

std::size_t qHash(const TimedId& id, std::size_t seed = 0) noexcept;

// A random version-4, variant-1 UUID in lower-case canonical form (8-4-4-4-12).
QString uuidV4();

} // namespace Ids

} // namespace velyn
