/*
 * Exercises the field codecs and the JSON reader through three small records made for the purpose,
 * then the equality of callable operations. Values go from JSON text into a record, are checked
 * there, and often go back out as JSON or display text. Input that does not fit must end in a read
 * error with a kind and the path of the field, rather than in a wrapped number or a partly filled
 * record.
 */
#include "models/operation.h"
#include "models/record.h"
#include "record_checks.h"

#include <gtest/gtest.h>

#include <limits>

namespace velyn {
namespace {

using test::ReadFailure;
using test::readFailure;
using Kind = JsonReadError::Kind;

// One field for each codec under test. None is required, so a test can supply just the key it is
// about and leave the others at their defaults.
struct Counters {
    qint64 count = 0;
    std::optional<qint64> limit;
    QList<qint64> colors;
    int small = 0;
    std::chrono::microseconds every{0};
    OrderedSet<QString> names;
    QDateTime at;
    QString secret;
    VELYN_RECORD(Counters, VELYN_FIELD_CODEC(count, "count", codec::Truncating<qint64>),
                 VELYN_FIELD_CODEC(limit, "limit", codec::Truncating<std::optional<qint64>>),
                 VELYN_FIELD_CODEC(colors, "colors", codec::Truncating<QList<qint64>>),
                 VELYN_FIELD_CODEC(small, "small", codec::Truncating<int>),
                 VELYN_FIELD_CODEC(every, "every", codec::Microseconds), VELYN_FIELD(names), VELYN_FIELD(at),
                 VELYN_FIELD_SECRET(secret))
};

// Uses plain fields without the truncating codec, to show that the range check does not depend on
// that codec.
struct Narrow {
    int port = 0;
    quint8 byte = 0;
    VELYN_RECORD(Narrow, VELYN_FIELD(port), VELYN_FIELD(byte))
};

// Carries arbitrary JSON, which lets the depth and encoding tests put any value inside a record.
struct Holder {
    Json data;
    VELYN_RECORD(Holder, VELYN_FIELD(data))
};

TEST(Codecs, TruncatingIntegersAcceptAnyNumberAndDropTheFraction) {
    const auto counters = fromJson<Counters>(Json::parse(
        R"({"count": -12.9, "limit": 7.5, "colors": [1, 2.99], "small": 3.0, "every": 86400000000.7})"));
    // Truncation goes toward zero: -12.9 becomes -12, where rounding down would give -13.
    EXPECT_EQ(counters.count, -12);
    EXPECT_EQ(counters.limit, 7);
    EXPECT_EQ(counters.colors, (QList<qint64>{1, 2}));
    EXPECT_EQ(counters.small, 3);
    // The input counts microseconds: 86400000000.7 loses its fraction and equals 86400 seconds.
    EXPECT_EQ(counters.every, std::chrono::seconds(86400));
}

TEST(Codecs, NumbersOutOfRangeFailInsteadOfWrapping) {
    // Each number lies just or far outside its field's type. 2147483648 is one more than a 32-bit
    // int holds, and 9.3e18 is above the 64-bit limit of about 9.22e18. Inside a list the path
    // names the element, so one bad colour is reported as colors[1].
    const struct {
        const char* json;
        std::string path;
    } cases[] = {
        {R"({"count": 9223372036854775808})", "count"}, // 2^63 as an unsigned integer
        {R"({"count": 9.3e18})", "count"},
        {R"({"count": -9.3e18})", "count"},
        {R"({"small": 2147483648})", "small"},
        {R"({"small": 1e10})", "small"},
        {R"({"colors": [1, 1e300]})", "colors[1]"},
        {R"({"count": "12"})", "count"},
        {R"({"colors": [1, "2"]})", "colors[1]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test::readFailureOf<Counters>(c.json), (ReadFailure{Kind::WrongType, c.path})) << c.json;
    // The extremes themselves still fit.
    EXPECT_EQ(fromJson<Counters>(Json::parse(R"({"count": -9223372036854775808})")).count,
              std::numeric_limits<qint64>::min());
    EXPECT_EQ(fromJson<Counters>(Json::parse(R"({"count": 9223372036854775807})")).count,
              std::numeric_limits<qint64>::max());
}

TEST(Codecs, StrictIntegersAreRangeCheckedToo) {
    // 4294967297 is 2^32 + 1 and would wrap to a plausible port 1 if it were simply cast to 32
    // bits. In the next two lines a cast would turn -1 into 255 and 256 into 0.
    EXPECT_EQ(test::readFailureOf<Narrow>(R"({"port": 4294967297})"), (ReadFailure{Kind::WrongType, "port"}));
    EXPECT_EQ(test::readFailureOf<Narrow>(R"({"byte": -1})"), (ReadFailure{Kind::WrongType, "byte"}));
    EXPECT_EQ(test::readFailureOf<Narrow>(R"({"byte": 256})"), (ReadFailure{Kind::WrongType, "byte"}));
    EXPECT_EQ(fromJson<Narrow>(Json::parse(R"({"port": -5, "byte": 255})")).byte, 255);
}

TEST(Codecs, DateTimesTravelAsIsoTextsAndKeepTheirOffset) {
    const auto at = [](const char* text) { return fromJson<Counters>(Json{{"at", text}}).at; };
    // The text has nine decimals, but QDateTime stores milliseconds, so .123456789 is kept as
    // .123.
    const QDateTime utc = at("2024-03-05T01:07:02.123456789Z");
    EXPECT_EQ(utc, QDateTime(QDate(2024, 3, 5), QTime(1, 7, 2, 123), Qt::UTC));
    EXPECT_EQ(utc.timeSpec(), Qt::UTC);
    const QDateTime offset = at("2024-03-05T09:07:02+08:00");
    // 09:07:02 at +08:00 is 01:07:02 UTC, the instant above without its 123 milliseconds.
    EXPECT_EQ(offset, utc.addMSecs(-123));
    // QDateTime equality compares instants only, so a lost offset would pass the check above and
    // needs this one.
    EXPECT_EQ(offset.offsetFromUtc(), 8 * 3600);

    Counters counters;
    counters.at = offset;
    // The written form has three decimals and the offset even when the milliseconds are zero; the
    // display text differs only in a space for the T.
    EXPECT_EQ(toJson(counters)["at"], "2024-03-05T09:07:02.000+08:00");
    EXPECT_EQ(toText(offset), QStringLiteral("2024-03-05 09:07:02.000+08:00"));
    test::expectRoundTrip(counters);

    EXPECT_EQ(test::readFailureOf<Counters>(R"({"at": "yesterday"})"), (ReadFailure{Kind::WrongType, "at"}));
    // A bare number is refused, not taken as seconds since the epoch.
    EXPECT_EQ(test::readFailureOf<Counters>(R"({"at": 1709600000})"), (ReadFailure{Kind::WrongType, "at"}));
}

TEST(Codecs, OrderedSetsKeepFirstOrderAndCompareAsSets) {
    // The second b is dropped and the first keeps its place, giving b, a, c.
    const auto counters = fromJson<Counters>(Json::parse(R"({"names": ["b", "a", "b", "c"]})"));
    EXPECT_EQ(counters.names.values(), (QList<QString>{"b", "a", "c"}));
    EXPECT_EQ(toJson(counters)["names"], Json::parse(R"(["b", "a", "c"])"));
    // Equality ignores order, although writing and printing follow it.
    EXPECT_EQ(counters.names, (OrderedSet<QString>{"c", "b", "a"}));
    EXPECT_NE(counters.names, (OrderedSet<QString>{"a", "b"}));
    EXPECT_EQ(toText(counters.names), QStringLiteral("{b, a, c}"));
}

TEST(Codecs, SecretFieldsAreReadButNeverWrittenNorShown) {
    const auto counters = fromJson<Counters>(Json::parse(R"({"secret": "hunter2"})"));
    EXPECT_EQ(counters.secret, QStringLiteral("hunter2"));
    // Looks for the key as well as the value, because a key with a blanked value would still
    // reveal that the field exists.
    EXPECT_FALSE(toJson(counters).contains("secret"));
    EXPECT_FALSE(toJsonText(counters).contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(toText(counters).contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(toText(counters).contains(QStringLiteral("secret")));
}

TEST(Codecs, DurationTextForm) {
    // Hours keep counting past 23 and do not turn into days: 86400000001 microseconds is 24 hours
    // and one microsecond.
    EXPECT_EQ(toText(std::chrono::microseconds(86'400'000'001)), QStringLiteral("24:00:00.000001"));
    // The sign stands once in front of the whole text; -61 seconds is minus one minute and one
    // second.
    EXPECT_EQ(toText(std::chrono::seconds(-61)), QStringLiteral("-0:01:01.000000"));
}

TEST(Codecs, JsonNestedTooDeeplyIsRefused) {
    const auto nested = [](int depth) {
        return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
    };
    // The enclosing object counts as a level, so kMaxJsonDepth - 1 brackets reach the limit
    // exactly and one more exceeds it.
    EXPECT_NO_THROW(
        fromJsonText<Holder>(QStringLiteral("{\"data\": ") + nested(kMaxJsonDepth - 1) + QLatin1Char('}')));
    EXPECT_EQ(readFailure([&] {
                  fromJsonText<Holder>(QStringLiteral("{\"data\": ") + nested(kMaxJsonDepth) +
                                       QLatin1Char('}'));
              }),
              (ReadFailure{Kind::Malformed, ""}));
    // These openings are never closed, so the text is malformed at any depth limit. What matters
    // is that the refusal comes as a read error and not as an exhausted call stack, for arrays and
    // objects alike.
    for (const char* open : {"[", "{\"a\":"}) {
        std::string deep;
        for (int i = 0; i < 200'000; ++i)
            deep += open;
        EXPECT_EQ(readFailure([&] { parseJson(std::string_view(deep)); }),
                  (ReadFailure{Kind::Malformed, ""}));
    }
    // Brackets inside texts do not count.
    const QString quoted =
        QStringLiteral("{\"data\": \"") + QString(1000, QLatin1Char('[')) + QStringLiteral("\\\"{\"}");
    // The escaped quote must not end the text either, or the brace after it would be counted as an
    // opening.
    EXPECT_EQ(fromJsonText<Holder>(quoted).data, Json(std::string(1000, '[') + "\"{"));

    // A value built in memory rather than parsed is checked when a record reads it.
    Json value = Json::object();
    // Points at the innermost null. Each round replaces that null with a one-element array and
    // steps into it, so the pointer stays valid while the value grows inward.
    Json* inner = &value["data"];
    for (int i = 0; i < kMaxJsonDepth + 10; ++i) {
        *inner = Json::array({nullptr});
        inner = &(*inner)[0];
    }
    // The failure names the field data, unlike the parser's refusals above, whose path is empty
    // because no record was being read yet.
    EXPECT_EQ(readFailure([&] { fromJson<Holder>(value); }), (ReadFailure{Kind::Malformed, "data"}));
}

TEST(Codecs, MalformedTextsFailWithTheReaderError) {
    // The bytes ff and fe cannot occur in UTF-8 at all.
    const std::string invalidUtf8 = "{\"data\": \"\xff\xfe\"}";
    EXPECT_EQ(readFailure([&] { fromJson<Holder>(parseJson(std::string_view(invalidUtf8))); }),
              (ReadFailure{Kind::Malformed, ""}));
    // 1e400 is beyond the largest double, about 1.8e308, and must fail instead of reading as
    // infinity.
    EXPECT_EQ(readFailure([] { fromJsonText<Holder>(QStringLiteral(R"({"data": 1e400})")); }),
              (ReadFailure{Kind::Malformed, ""}));
    // Texts already decoded with broken bytes are replaced when shown, never thrown on.
    Holder holder{Json(std::string("\xff"))};
    EXPECT_NO_THROW(toJsonText(holder));
}

TEST(Operations, CompareByIdentity) {
    struct Page {
        int searches = 0;
        void search(const QString&) { ++searches; }
    };
    Page page, other;
    using Search = Operation<void(const QString&)>;
    // Two operations bound separately to the same object and method are equal; the same method on
    // another object is not.
    const Search a = Search::bound(&page, &Page::search);
    const Search b = Search::bound(&page, &Page::search);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, Search::bound(&other, &Page::search));
    a(QStringLiteral("x"));
    b(QStringLiteral("y"));
    EXPECT_EQ(page.searches, 2);

    const Search lambda([](const QString&) {});
    const Search copy = lambda;
    // Copying from a non-const operation is tested by itself: a constructor that accepts any
    // callable can win over the copy constructor there, which would wrap the operation as a new
    // one with a new identity.
    Search mutableCopy = lambda;
    const Search copyOfMutable = mutableCopy;
    EXPECT_EQ(lambda, copy);
    EXPECT_EQ(lambda, copyOfMutable);
    // An equal-looking lambda wrapped on its own is a different operation; only copies share an
    // identity.
    EXPECT_NE(lambda, Search([](const QString&) {}));
    EXPECT_EQ(Search(), Search());
    EXPECT_FALSE(Search());
}

} // namespace
} // namespace velyn
