/*
 * Checks small free helpers for labels, download names, versions, times, shortcuts, heights and a
 * coroutine wrapper against fixed inputs. The text helpers with many edge cases run from local
 * tables of input and expected result, and each loop uses non-fatal expectations that print the
 * input, so one bad row names itself and the later rows still run. The log name depends on today's
 * date, so its test puts a manual clock in place first. The wrapper's tasks suspend on real timers
 * and are driven to their end by test::await.
 */
#include "common/clock.h"
#include "common/utils.h"
#include "qt_printers.h"

#include "support/async.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace velyn {
namespace {

using namespace std::chrono_literals;

// A number counts only when its closing parenthesis is the very last character: "Home(1)\n" gets a
// new "(1)" after the line break. The digits are read as a number, so "(007)" becomes "(8)"
// without its zeros.
TEST(GetOverwriteLabel, ReplacesOnlyTheFinalParenthesisedNumber) {
    const struct {
        const char* label;
        const char* expected;
    } cases[] = {
        {"Home", "Home(1)"},
        {"", "(1)"},
        {"Home(1)", "Home(2)"},
        {"Home(99)", "Home(100)"},
        {"Home(100)", "Home(101)"},
        {"(1)", "(2)"},
        {"Home(1)(5)", "Home(1)(6)"},
        {"Home(007)", "Home(8)"},
        {"Home(99999999999999999999)", "Home(100000000000000000000)"}, // beyond 64 bits
        {"Home (2) x", "Home (2) x(1)"},
        {"Home(1)\n", "Home(1)\n(1)"},
        {"Home(a)", "Home(a)(1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getOverwriteLabel(QString::fromUtf8(c.label)), QString::fromUtf8(c.expected)) << c.label;
}

// The extended name wins wherever it stands in the header. Its percent escapes are decoded as
// UTF-8, but a plus stays a plus: "my%20sub+x.yaml" gives "my sub+x.yaml". A plain name is
// trimmed, or unquoted with its backslash escapes resolved.
TEST(GetFileNameForDisposition, PrefersTheExtendedNameAndFallsBackToThePlainOne) {
    const struct {
        std::optional<QString> header;
        std::optional<QString> expected;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("attachment"), std::nullopt},
        {QStringLiteral("attachment; size=12"), std::nullopt},
        {QStringLiteral("attachment; filename=plain.yaml"), QStringLiteral("plain.yaml")},
        {QStringLiteral("attachment; filename=\"quoted name.yaml\""), QStringLiteral("quoted name.yaml")},
        {QStringLiteral("attachment; filename=\"a\\\"b.yaml\"; x=1"), QStringLiteral("a\"b.yaml")},
        {QStringLiteral("attachment; FileName=Upper.yaml"), QStringLiteral("Upper.yaml")},
        {QStringLiteral("attachment; filename=plain.yaml; filename*=UTF-8''%E6%88%91%E7%9A%84.yaml"),
         QStringLiteral("我的.yaml")},
        {QStringLiteral("attachment; filename*=utf-8''my%20sub+x.yaml; filename=plain.yaml"),
         QStringLiteral("my sub+x.yaml")},
        // A language tag between the apostrophes leaves no "''" to split at: the plain name wins.
        {QStringLiteral("attachment; filename*=UTF-8'en'fancy.yaml; filename=plain.yaml"),
         QStringLiteral("plain.yaml")},
        {QStringLiteral("attachment; filename*=UTF-8'en'fancy.yaml"), std::nullopt},
        {QStringLiteral("attachment;filename=  spaced name.yaml  ;"), QStringLiteral("spaced name.yaml")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getFileNameForDisposition(c.header), c.expected)
            << c.header.value_or("<none>").toStdString();
}

// Three ways to fail: digits that are not hexadecimal, an escape cut off by the end of the text,
// and %FF, which is a well-formed escape but a byte that UTF-8 never contains.
TEST(GetFileNameForDisposition, FailsOnAMalformedPercentEscape) {
    for (const char* header : {"attachment; filename*=UTF-8''bad%zz.yaml",
                               "attachment; filename*=UTF-8''end%4", "attachment; filename*=UTF-8''%FF.yaml"})
        EXPECT_THROW(getFileNameForDisposition(QString::fromUtf8(header)), FormatError) << header;
}

// Pieces compare as numbers, so 1.10 is above 1.9. A missing patch equals zero, a missing build
// ranks below "+4", and a fourth dotted piece or a second "+" part changes nothing.
TEST(CompareVersions, ComparesMajorMinorPatchThenBuild) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.2", "1.2.0", 0},        {"1.10", "1.9", 1},          {"1.9", "1.10", -1},
        {"1.2.3+4", "1.2.3", 1},    {"1.2.3", "1.2.3+4", -1},    {"1.2.3.9", "1.2.3.1", 0},
        {"2", "1.99.99", 1},        {"1.2.3+4+9", "1.2.3+4", 0}, {"0.0.1", "0.0.2", -1},
        {"1.2.3+10", "1.2.3+9", 1}, {"1.2.3", "1.2.3", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected)
            << c.a << " vs " << c.b;
}

TEST(CompareVersions, FailsOnAPieceThatIsNotAWholeNumber) {
    // The last text has only digits but exceeds 64 bits, so it must fail rather than wrap or
    // saturate.
    for (const char* version :
         {"1.2.3-beta", "", "v1.2", "1..2", "1.2.3+", "1.2.3+rc1", "99999999999999999999"}) {
        // Each bad text is tried on both sides, against a valid version, so neither argument may
        // go unparsed.
        EXPECT_THROW(compareVersions(QString::fromUtf8(version), QStringLiteral("1.0.0")), FormatError)
            << version;
        EXPECT_THROW(compareVersions(QStringLiteral("1.0.0"), QString::fromUtf8(version)), FormatError)
            << version;
    }
}

// Part seconds are dropped, not rounded: 999 ms still reads 00:00:00. From 100 hours on the whole
// text sticks at 99:59:59, minutes and seconds included.
TEST(GetTimeText, WritesHoursMinutesAndSecondsCappedAt99Hours) {
    constexpr qint64 second = 1000;
    constexpr qint64 minute = 60 * second;
    constexpr qint64 hour = 60 * minute;
    const struct {
        std::optional<qint64> milliseconds;
        const char* expected;
    } cases[] = {
        {std::nullopt, "00:00:00"},
        {0, "00:00:00"},
        {999, "00:00:00"},
        {hour + 2 * minute + 3 * second, "01:02:03"},
        {99 * hour + 59 * minute + 59 * second, "99:59:59"},
        {99 * hour + 59 * minute + 59 * second + 999, "99:59:59"},
        {100 * hour, "99:59:59"},
        {10 * hour + 5 * second, "10:00:05"},
    };
    // A missing time shows as -1 in a failure message, which tells it from the row with 0.
    for (const auto& c : cases)
        EXPECT_EQ(getTimeText(c.milliseconds), QString::fromUtf8(c.expected)) << c.milliseconds.value_or(-1);
}

TEST(GetDateStringLast2, KeepsTheLastTwoCharactersOfAZeroPaddedNumber) {
    EXPECT_EQ(getDateStringLast2(0), QStringLiteral("00"));
    EXPECT_EQ(getDateStringLast2(7), QStringLiteral("07"));
    EXPECT_EQ(getDateStringLast2(42), QStringLiteral("42"));
    EXPECT_EQ(getDateStringLast2(123), QStringLiteral("23"));
}

TEST(LogFile, IsNamedByTodaysLocalDate) {
    // This is local time. West of UTC the UTC date is already 6 March at this moment, so a name
    // built from UTC would fail there.
    const QDateTime lateEvening(QDate(2024, 3, 5), QTime(23, 59, 30));
    const ManualClock clock = ManualClock::atMillis(lateEvening.toMSecsSinceEpoch());
    // Declared after the clock it is given, so it is destroyed first.
    const ScopedClock scoped(clock);
    EXPECT_EQ(logFile(), QStringLiteral("Velyn_2024-03-05.log"));
}

TEST(ControlSingleActivator, IsWWithTheCommandModifierOnly) {
    const QKeySequence shortcut = controlSingleActivator();
    ASSERT_EQ(shortcut.count(), 1);
    // On macOS Qt reports the Command key as ControlModifier.
    EXPECT_EQ(shortcut[0], QKeyCombination(Qt::ControlModifier, Qt::Key_W));
}

TEST(PackageInfoUa, JoinsNameVersionCoreAndPlatform) {
    EXPECT_EQ(packageInfoUa(QStringLiteral("1.4.2")),
              QStringLiteral("Velyn/v1.4.2 clash-verge Platform/macos"));
    // With no argument the version is not fixed here, so just the text around it is checked.
    EXPECT_TRUE(packageInfoUa().startsWith(QStringLiteral("Velyn/v")));
    EXPECT_TRUE(packageInfoUa().endsWith(QStringLiteral(" clash-verge Platform/macos")));
}

// Rows are joined by gaps, with none after the last: two rows at scale 1.0 give 2 * 94 - 14 = 174.
// Zero rows would come to -14 and are held at 0.
TEST(GetWidgetHeight, GrowsWithRowsAndTheTextScaleAndNeverGoesNegative) {
    EXPECT_DOUBLE_EQ(getWidgetHeight(1, 1.0), 80.0);
    EXPECT_DOUBLE_EQ(getWidgetHeight(2, 1.0), 2 * (80 + 14) - 14.0);
    EXPECT_DOUBLE_EQ(getWidgetHeight(2, 1.4), 2 * (96 + 14) - 14.0); // the gap never grows
    EXPECT_DOUBLE_EQ(getWidgetHeight(2, 0.8), 2 * (72 + 12.6) - 12.6);
    EXPECT_DOUBLE_EQ(getWidgetHeight(0, 1.0), 0.0);
}

// A coroutine lambda reads its captures through the closure object, not from its own frame, so the
// closure must outlive every suspension. The unique_ptr also makes this closure move-only.
TEST(HandleWatch, YieldsTheOperationsResultAndKeepsItsCapturesAlive) {
    auto captured = std::make_unique<int>(41);
    const int result = test::await(handleWatch([value = std::move(captured)]() -> QCoro::Task<int> {
        // Suspends before the capture is read, so the value is needed after the first return to
        // the event loop.
        co_await QCoro::sleepFor(5ms);
        co_return *value + 1;
    }));
    EXPECT_EQ(result, 42);

    // The flag is set after the sleep, so it proves that the wait covers the whole body of a task
    // without a result.
    bool ran = false;
    test::await(handleWatch([&ran]() -> QCoro::Task<void> {
        co_await QCoro::sleepFor(1ms);
        ran = true;
    }));
    EXPECT_TRUE(ran);

    EXPECT_THROW(test::await(handleWatch([]() -> QCoro::Task<int> {
                     co_await QCoro::sleepFor(1ms);
                     throw std::runtime_error("core gone");
                 })),
                 std::runtime_error);
}

} // namespace
} // namespace velyn
