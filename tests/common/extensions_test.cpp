/*
 * Checks the small helpers for texts, links, scaling, traffic figures and dates, many of them by
 * looping over rows of input and expected output. Two pieces of shared state are changed on the
 * way: the current text scale, which its test puts back by hand, and the program clock, which
 * ScopedClock replaces until the end of the test. Tests that read either one depend on it having
 * been restored.
 */
#include "common/clock.h"
#include "common/extensions.h"
#include "common/view_constants.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

TEST(TakeFirstValid, TrimsAndSkipsBlankOrMissingTexts) {
    const std::optional<QString> none;
    // The text is tried first, then the fallbacks in order; missing, empty and blank ones are
    // passed over and the winner is trimmed. The second row skips a tab, a missing text and two
    // spaces before it reaches "x". With nothing usable the result is empty.
    const struct {
        std::optional<QString> text;
        QList<std::optional<QString>> fallbacks;
        const char* expected;
    } cases[] = {
        {QStringLiteral("  a "), {QStringLiteral("b")}, "a"},
        {QStringLiteral(" \t"), {none, QStringLiteral("  "), QStringLiteral(" x ")}, "x"},
        {none, {QStringLiteral("y"), QStringLiteral("z")}, "y"},
        {none, {}, ""},
        {QStringLiteral(""), {none, QStringLiteral("\n")}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(takeFirstValid(c.text, c.fallbacks), QString::fromUtf8(c.expected));
}

TEST(ToMd5, DigestsTheUtf8BytesInLowerCaseHex) {
    EXPECT_EQ(toMd5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(toMd5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // This letter takes two bytes in UTF-8, so a digest of its Latin-1 or UTF-16 form would
    // differ.
    EXPECT_EQ(toMd5(QString::fromUtf8("\xc3\xa9")), QStringLiteral("66ddcd97cfdeabb2f6fb8a999b4bc76f"));
}

TEST(IsUrl, AcceptsOnlyHttpHttpsAndFtpAtTheStart) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"http://a", true},   {"https://a.b/c", true}, {"ftp://host", true}, {"HTTP://a", false},
        {" http://a", false}, {"http:/a", false},      {"file:///x", false}, {"", false},
        {"https://", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isUrl(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(TextScale, ApFollowsHalfTheScaleAndMApNeverGrows) {
    // ap moves by half the scale's distance from 1: at 1.4 that is 100 * (1 + 0.4 / 2) = 120, at
    // 0.8 it is 100 * (1 - 0.2 / 2) = 90. mAp follows it downwards but stops at the size given, so
    // 1.4 leaves 100.
    const struct {
        double scale;
        double ap;
        double mAp;
    } cases[] = {
        {1.0, 100, 100},
        {1.4, 120, 100},
        {0.8, 90, 90},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ap(100, c.scale), c.ap) << c.scale;
        EXPECT_DOUBLE_EQ(mAp(100, c.scale), c.mAp) << c.scale;
    }
}

TEST(TextScale, TheCurrentFactorStartsAtThePlatformDefaultAndFollowsTheTheme) {
    EXPECT_DOUBLE_EQ(defaultTextScaleFactor(), 1.0);
    EXPECT_DOUBLE_EQ(currentTextScaleFactor(), defaultTextScaleFactor());
    EXPECT_DOUBLE_EQ(baseInfoEdgeInsets().left(), 16.0);
    setCurrentTextScaleFactor(1.4);
    EXPECT_DOUBLE_EQ(ap(10), 12.0);
    // The factor is shared by the whole process; left at 1.4 it would change the sizes later tests
    // see.
    setCurrentTextScaleFactor(defaultTextScaleFactor());
    EXPECT_DOUBLE_EQ(ap(10), 10.0);
}

TEST(Fixed, WritesOneDecimalWithoutTrailingZerosOrPoint) {
    // The value is rounded to one decimal first and then loses a trailing zero and point, so
    // 1023.96 becomes 1024.0 and then "1024". Halves go up: 1.25 gives "1.3", where rounding to
    // even would give "1.2".
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {1.0, "1"},      {12.5, "12.5"}, {1023.96, "1024"}, {0, "0"},      {10, "10"},
        {100.04, "100"}, {0.05, "0.1"},  {1.25, "1.3"},     {2.75, "2.8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixed(c.value), QString::fromUtf8(c.expected)) << c.value;
}

TEST(Traffic, PicksTheUnitAndShowsOneDecimal) {
    const double kb = 1024;
    // The full form keeps one decimal, the brief one rounds to a whole number and carries a space
    // in its unit: 1536 bytes are 1.5 KB in full and 2 KB in brief. A unit starts at exactly 1024
    // of the one below, so 1023 is still bytes.
    const struct {
        double bytes;
        TrafficShow full;
        TrafficShow brief;
    } cases[] = {
        {0, {"0", "B"}, {"0", " B"}},
        {1023, {"1023", "B"}, {"1023", " B"}},
        {1024, {"1", "KB"}, {"1", " KB"}},
        {1536, {"1.5", "KB"}, {"2", " KB"}},
        {1023.96 * kb, {"1024", "KB"}, {"1024", " KB"}}, // rounding does not move it to the next unit
        {5.25 * kb * kb, {"5.3", "MB"}, {"5", " MB"}},
        {kb * kb * kb, {"1", "GB"}, {"1", " GB"}},
        {kb * kb * kb * kb * kb, {"1024", "TB"}, {"1024", " TB"}}, // no unit beyond TB
    };
    for (const auto& c : cases) {
        EXPECT_EQ(traffic(c.bytes), c.full) << toText(traffic(c.bytes)).toStdString();
        EXPECT_EQ(shortTraffic(c.bytes), c.brief) << toText(shortTraffic(c.bytes)).toStdString();
    }
    EXPECT_EQ(show(traffic(1536)), QStringLiteral("1.5KB"));
    EXPECT_EQ(show(shortTraffic(1536)), QStringLiteral("2 KB"));
    EXPECT_EQ(toText(traffic(1536)), QStringLiteral("TrafficShow(value: 1.5, unit: KB)"));
}

TEST(DateTimeTexts, ShowTheDateTimeInItsOwnZone) {
    const QDateTime local(QDate(2024, 3, 5), QTime(9, 7, 2, 123));
    EXPECT_EQ(showFull(local), QStringLiteral("2024-03-05 09:07:02"));
    EXPECT_EQ(show(local), QStringLiteral("2024-03-05"));
    // Shown in UTC as it stands; turned into local time, it could fall into the next year.
    const QDateTime utc(QDate(1999, 12, 31), QTime(23, 0, 0), Qt::UTC);
    EXPECT_EQ(showFull(utc), QStringLiteral("1999-12-31 23:00:00"));
}

TEST(DateTimeTexts, IsBeforeNowComparesWithTheProgramClock) {
    // The clock stands at one fixed moment, so the limit can be tested to the millisecond: one
    // before it is past, the moment itself is not. It is declared ahead of the scope that uses it
    // and so is destroyed after it.
    const ManualClock clock = ManualClock::atMillis(1'700'000'000'000);
    const ScopedClock scoped(clock);
    EXPECT_TRUE(isBeforeNow(QDateTime::fromMSecsSinceEpoch(1'699'999'999'999)));
    EXPECT_FALSE(isBeforeNow(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000)));
    EXPECT_FALSE(isBeforeNow(QDateTime::fromMSecsSinceEpoch(1'700'000'000'001)));
}

TEST(AgeSince, CountsWholeUnitsOfTheLargestFittingUnit) {
    using Unit = AgeText::Unit;
    constexpr qint64 second = 1000;
    constexpr qint64 minute = 60 * second;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;
    // Counts are cut, not rounded: 59 minutes and 59 seconds are 59 minutes. A month is 30 days
    // and a year 365, so 364 days give 364 / 30 = 12 months and 729 days are still one year. A
    // time in the future counts as just now.
    const struct {
        qint64 age;
        AgeText expected;
    } cases[] = {
        {0, {Unit::justNow, 0}},        {59 * second, {Unit::justNow, 0}},
        {minute, {Unit::minutes, 1}},   {59 * minute + 59 * second, {Unit::minutes, 59}},
        {hour, {Unit::hours, 1}},       {23 * hour + 59 * minute, {Unit::hours, 23}},
        {day, {Unit::days, 1}},         {29 * day + 23 * hour, {Unit::days, 29}},
        {30 * day, {Unit::months, 1}},  {364 * day, {Unit::months, 12}},
        {365 * day, {Unit::years, 1}},  {729 * day, {Unit::years, 1}},
        {730 * day, {Unit::years, 2}},  {-second, {Unit::justNow, 0}},
        {-2 * day, {Unit::justNow, 0}},
    };
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    for (const auto& c : cases) {
        const AgeText age = ageSince(now.addMSecs(-c.age), now);
        EXPECT_EQ(age.unit, c.expected.unit) << c.age;
        EXPECT_EQ(age.count, c.expected.count) << c.age;
    }

    // With no second argument the age is taken from the program clock, so that clock is set to the
    // same moment; 3 * 3600 seconds back is 3 hours.
    const ManualClock clock = ManualClock::atMillis(now.toMSecsSinceEpoch());
    const ScopedClock scoped(clock);
    EXPECT_EQ(ageSince(now.addSecs(-3 * 3600)), (AgeText{Unit::hours, 3}));
}

TEST(ViewConstants, HoldTheirFixedValues) {
    EXPECT_DOUBLE_EQ(kHeaderHeight, 28.0);
    EXPECT_EQ(commonFilter, (BlurDescription{5, 5, true}));
}

} // namespace
} // namespace velyn
