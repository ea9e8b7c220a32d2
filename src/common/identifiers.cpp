/*
 * Makes three kinds of identifier: ordered 64-bit numbers, short text ids and random UUIDs. The
 * numbers come from one shared generator that remembers its last millisecond and a counter within
 * it; the two text forms keep no state of their own here and draw on Qt's global random generator.
 */
#include "common/identifiers.h"

#include "common/clock.h"

#include <QRandomGenerator>

#include <array>
#include <stdexcept>
#include <string>

namespace velyn {

namespace {
// The low 12 bits hold the sequence (0 to 4095), the next 10 the worker, and the time starts at
// bit 22.
constexpr qint64 kSequenceMask = 0xfff;
constexpr int kWorkerShift = 12;
constexpr int kTimestampShift = 22;
} // namespace

qint64 Snowflake::id() {
    const Clock& clock = Clock::instance();
    qint64 now = clock.nowMillis();
    if (now < m_lastTimestamp) {
        // Thrown before any state changes, so ids can be made again once the clock has caught up
        // with m_lastTimestamp.
        throw std::invalid_argument("Clock moved backwards. Refusing to generate id for " +
                                    std::to_string(m_lastTimestamp - now) + " milliseconds");
    }
    if (now == m_lastTimestamp) {
        // The mask wraps 4095 + 1 to 0, which marks the millisecond as used up.
        m_sequence = (m_sequence + 1) & kSequenceMask;
        if (m_sequence == 0) {
            // 4096 identifiers in one millisecond: wait for the next one rather than repeat.
            while (now <= m_lastTimestamp)
                now = clock.nowMillis();
        }
    } else {
        m_sequence = 0;
    }
    m_lastTimestamp = now;
    // One millisecond after the epoch contributes 1 << 22 = 4194304, so a later millisecond
    // outweighs any sequence number.
    return ((now - kEpochMillis) << kTimestampShift) | (kWorkerId << kWorkerShift) | m_sequence;
}

Snowflake& snowflake() {
    static Snowflake instance;
    return instance;
}

namespace Ids {

QString id() {
    QString text = QString::number(Clock::instance().nowMicros());
    QRandomGenerator* random = QRandomGenerator::global();
    for (int i = 0; i < 8; ++i)
        text += QChar(u'a' + static_cast<char16_t>(random->bounded(26)));
    return text;
}

QString uuidV4() {
    std::array<quint8, 16> bytes{};
    QRandomGenerator* random = QRandomGenerator::global();
    for (auto& byte : bytes)
        byte = static_cast<quint8>(random->bounded(256));
    // The UUID version and variant bits are fixed: 0xff becomes 0x4f here and 0xbf in byte 8, so
    // the third group starts with 4 and the fourth with 8, 9, a or b.
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;

    static constexpr char16_t kHex[] = u"0123456789abcdef";
    QString text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += u'-';
        text += QChar(kHex[bytes[i] >> 4]);
        text += QChar(kHex[bytes[i] & 0x0f]);
    }
    return text;
}

} // namespace Ids

} // namespace velyn
