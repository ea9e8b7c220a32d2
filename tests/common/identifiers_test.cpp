/*
 * Checks the identifier generators against clocks the tests control: numeric Snowflake
 * identifiers, text identifiers made of a time and letters, and version 4 UUIDs. ScopedClock puts
 * a test clock in place for the enclosing scope, and later changes to that clock are seen by the
 * generator. The clock is therefore declared before the scope, so that it is destroyed after it.
 */
#include "common/clock.h"
#include "common/identifiers.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <stdexcept>

namespace velyn {
namespace {

constexpr qint64 kEpoch = Snowflake::kEpochMillis;

qint64 layout(qint64 millis, qint64 sequence) {
    // The milliseconds since the epoch start at bit 22, 4096 sets bit 12, and the sequence fills
    // the twelve bits below, so it must stay within 0 to 4095. At the epoch itself the first two
    // identifiers are thus 4096 and 4097.
    return ((millis - kEpoch) << 22) | 4096 | sequence;
}

// Stands still for a given number of reads, then moves one millisecond on: lets a test fill a whole
// millisecond with identifiers and watch the generator wait for the next one.
class SteppingClock final : public Clock {
public:
    SteppingClock(qint64 millis, int readsBeforeStep)
        : m_millis(millis)
        , m_readsLeft(readsBeforeStep) {}
    qint64 nowMicros() const override {
        // The test comes before the decrement, so a count of N gives N reads at the starting time
        // and the next read moves on by 1 ms. After that the count is negative and the clock
        // stands still again.
        if (m_readsLeft-- == 0)
            ++m_millis;
        return m_millis * 1000;
    }
    int readsLeft() const { return m_readsLeft; }

private:
    mutable qint64 m_millis;
    mutable int m_readsLeft;
};

TEST(Snowflake, LayoutAtTheEpoch) {
    const ManualClock clock = ManualClock::atMillis(kEpoch);
    ScopedClock scoped(clock);
    Snowflake generator;
    EXPECT_EQ(generator.id(), 4096);
    EXPECT_EQ(generator.id(), 4097);
}

TEST(Snowflake, NewMillisecondRestartsTheSequence) {
    ManualClock clock = ManualClock::atMillis(kEpoch + 1'000);
    ScopedClock scoped(clock);
    Snowflake generator;
    generator.id();
    generator.id();
    clock.setMicros((kEpoch + 1'007) * 1000 + 999); // microseconds round down
    // Two identifiers used sequences 0 and 1 in the earlier millisecond; the new one begins at 0
    // again, not at 2.
    EXPECT_EQ(generator.id(), layout(kEpoch + 1'007, 0));
}

TEST(Snowflake, SequenceWrapWaitsForTheNextMillisecond) {
    const qint64 millis = kEpoch + 123'456'789;
    const int idsInOneMillisecond = 4096;
    const SteppingClock clock(millis, idsInOneMillisecond + 3); // three more reads while waiting
    ScopedClock scoped(clock);
    Snowflake generator;

    for (qint64 sequence = 0; sequence < idsInOneMillisecond; ++sequence) {
        ASSERT_EQ(generator.id(), layout(millis, sequence));
    }
    EXPECT_EQ(generator.id(), layout(millis + 1, 0));
    EXPECT_LT(clock.readsLeft(), 0) << "the generator read the clock until it moved on";
}

TEST(Snowflake, ClockGoingBackFailsAndKeepsTheState) {
    ManualClock clock = ManualClock::atMillis(kEpoch + 50);
    ScopedClock scoped(clock);
    Snowflake generator;
    EXPECT_EQ(generator.id(), layout(kEpoch + 50, 0));

    clock.setMillis(kEpoch + 45);
    try {
        generator.id();
        FAIL() << "expected a failure";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Clock moved backwards. Refusing to generate id for 5 milliseconds");
    }

    // Back at the last time used, the next sequence is 1: the refused call used up no number and
    // left the remembered time alone.
    clock.setMillis(kEpoch + 50);
    EXPECT_EQ(generator.id(), layout(kEpoch + 50, 1));
}

TEST(Ids, IdIsMicrosecondsThenEightLetters) {
    const ManualClock clock(1'700'000'000'123'456);
    ScopedClock scoped(clock);
    const QString id = Ids::id();
    EXPECT_EQ(id.size(), 24);
    EXPECT_TRUE(id.startsWith(QStringLiteral("1700000000123456"))) << id.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z]{8}$")).match(id.mid(16)).hasMatch())
        << id.toStdString();
    // The clock stands still, so both identifiers begin with the same digits and must differ in
    // their letters.
    EXPECT_NE(Ids::id(), id);
}

TEST(Ids, TimedIdReadsBackWhatItWrites) {
    // The time has no fixed width: these values write 16 digits, one digit and a sign with two
    // digits, so reading has to split the eight letters off the end.
    for (const qint64 micros : {qint64(1'700'000'000'123'456), qint64(0), qint64(-42)}) {
        const ManualClock clock(micros);
        ScopedClock scoped(clock);
        const Ids::TimedId drawn = Ids::TimedId::draw();
        const std::optional<Ids::TimedId> read = Ids::TimedId::read(drawn.text());
        ASSERT_TRUE(read) << drawn.text().toStdString();
        EXPECT_EQ(*read, drawn);
        EXPECT_EQ(read->micros, micros);
        EXPECT_EQ(qHash(*read), qHash(drawn));
        // The leading x shows that appendTo adds to what the array holds and does not replace it.
        QByteArray latin1("x");
        drawn.appendTo(latin1);
        EXPECT_EQ(latin1, "x" + drawn.text().toLatin1());
    }
    // Distinct texts are distinct identifiers: the letters' order counts.
    EXPECT_NE(Ids::TimedId::read(u"17abcdefgh"), Ids::TimedId::read(u"17bacdefgh"));
    EXPECT_EQ(Ids::TimedId::read(u"17abcdefzz")->text(), QStringLiteral("17abcdefzz"));
}

TEST(Ids, TimedIdRejectsWhatItNeverWrites) {
    // Besides a wrong letter count or letter case, this refuses second spellings of one number,
    // such as 017, -0 and +17, and a number too large for 64 bits. With nine letters, the last
    // eight are bcdefghi and the 17a before them is no number.
    for (const char16_t* text : {u"", u"abcdefgh", u"-abcdefgh", u"017abcdefgh", u"-0abcdefgh", u"+17abcdefgh",
                                 u"17abcdefg", u"17abcdefghi", u"17abcDefgh", u"1 7abcdefgh", u"17abcdef1h",
                                 u"99999999999999999999abcdefgh"})
        EXPECT_FALSE(Ids::TimedId::read(text)) << QString::fromUtf16(text).toStdString();
}

TEST(Ids, UuidV4HasVersionAndVariant) {
    const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString uuid = Ids::uuidV4();
        ASSERT_TRUE(shape.match(uuid).hasMatch()) << uuid.toStdString();
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 500);
}

} // namespace
} // namespace velyn
