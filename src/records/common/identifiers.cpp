/*
 * Makes identifiers in three forms: 64-bit numbers from the time and a counter, timed texts from
 * the time and random letters, and random UUIDs. The numbers rely on state kept from one call to
 * the next; the other two forms keep none of their own and draw on Qt's global random generator. A
 * timed text is held as a pair of integers, and read() undoes what appendTo() writes.
 */
#include "common/identifiers.h"

#include "common/clock.h"

#include <QHashFunctions>
#include <QRandomGenerator>

#include <array>
#include <charconv>
#include <stdexcept>
#include <string>

namespace velyn {

namespace {
constexpr qint64 kSequenceMask = 0xfff;
constexpr int kWorkerShift = 12;
constexpr int kTimestampShift = 22;
} // namespace

qint64 Snowflake::id() {
    const Clock& clock = Clock::instance();
    qint64 now = clock.nowMillis();
    if (now < m_lastTimestamp) {
        throw std::invalid_argument("Clock moved backwards. Refusing to generate id for " +
                                    std::to_string(m_lastTimestamp - now) + " milliseconds");
    }
    if (now == m_lastTimestamp) {
        // Counts 0 to 4095; 4095 + 1 masks to 0, so a zero in this branch can mean nothing but a
        // used-up millisecond.
        m_sequence = (m_sequence + 1) & kSequenceMask;
        if (m_sequence == 0) {
            // 4096 identifiers in one millisecond: wait for the next one rather than repeat.
            while (now <= m_lastTimestamp)
                now = clock.nowMillis();
        }
    } else {
        m_sequence = 0;
    }
    // Stored after the wait, which may have moved `now` on: with the old value kept, the next call
    // in that millisecond would start at 0 again and repeat this identifier.
    m_lastTimestamp = now;
    // The three parts use separate bits. One millisecond after the epoch with sequence 5 this
    // gives 4194304 + 4096 + 5 = 4198405.
    return ((now - kEpochMillis) << kTimestampShift) | (kWorkerId << kWorkerShift) | m_sequence;
}

Snowflake& snowflake() {
    static Snowflake instance;
    return instance;
}

namespace Ids {

namespace {
constexpr int kLetterCount = 8;
constexpr int kLetterBits = 5;
} // namespace

TimedId TimedId::draw() {
    TimedId id;
    id.micros = Clock::instance().nowMicros();
    QRandomGenerator* random = QRandomGenerator::global();
    for (int i = 0; i < kLetterCount; ++i)
        id.letters = (id.letters << kLetterBits) | random->bounded(26U);
    return id;
}

std::optional<TimedId> TimedId::read(QStringView text) {
    // Signed, so a text shorter than 8 characters gives a negative length and is refused below.
    const qsizetype numberLength = text.size() - kLetterCount;
    if (numberLength < 1)
        return std::nullopt;
    const QStringView number = text.first(numberLength);
    const qsizetype firstDigit = number.front() == u'-' ? 1 : 0;
    if (firstDigit == numberLength)
        return std::nullopt;
    // Checked by hand because toLongLong() is more lenient, for instance about a leading plus.
    for (qsizetype i = firstDigit; i < numberLength; ++i)
        if (number[i] < u'0' || number[i] > u'9')
            return std::nullopt;
    // Only the one way of writing each number: "007", "-0" and the like are not identifiers of this form.
    if (number[firstDigit] == u'0' && (numberLength - firstDigit > 1 || firstDigit == 1))
        return std::nullopt;
    TimedId id;
    bool inRange = false;
    id.micros = number.toLongLong(&inRange);
    if (!inRange)
        return std::nullopt;
    for (const QChar letter : text.sliced(numberLength)) {
        if (letter < u'a' || letter > u'z')
            return std::nullopt;
        // The letters "aaaaaabc" end as 1 * 32 + 2 = 34.
        id.letters = (id.letters << kLetterBits) | static_cast<quint64>(letter.unicode() - u'a');
    }
    return id;
}

void TimedId::appendTo(QByteArray& out) const {
    std::array<char, 20 + kLetterCount> text{}; // a 64-bit number has at most 19 digits and a sign
    // No terminator is written, so the letters go on right where the digits end.
    char* end = std::to_chars(text.data(), text.data() + 20, micros).ptr;
    for (int i = kLetterCount - 1; i >= 0; --i)
        *end++ = static_cast<char>('a' + ((letters >> (i * kLetterBits)) & 0x1f));
    out.append(text.data(), end - text.data());
}

QString TimedId::text() const {
    QByteArray latin1;
    latin1.reserve(20 + kLetterCount);
    appendTo(latin1);
    return QString::fromLatin1(latin1);
}

std::size_t qHash(const TimedId& id, std::size_t seed) noexcept {
    return qHashMulti(seed, id.micros, id.letters);
}

QString id() {
    return TimedId::draw().text();
}

QString uuidV4() {
    std::array<quint8, 16> bytes{};
    QRandomGenerator* random = QRandomGenerator::global();
    for (auto& byte : bytes)
        byte = static_cast<quint8>(random->bounded(256));
    // The version digit becomes 4 and the low half stays random: 0xab turns into 0x4b.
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
