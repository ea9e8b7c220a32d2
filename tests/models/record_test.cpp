/*
 * Checks how records declared with VELYN_RECORD move between C++ values, JSON and text. Two small
 * structs supply the field kinds under test, and their declared defaults double as the expected
 * results when keys are absent. Values go through toJson, fromJson and toText, while bad input
 * must end in a JsonReadError that carries a kind and a path, or in the fallback given to
 * fromJsonOr.
 */
#include "enum/enums.h"
#include "models/record.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

struct Inner {
    qint64 up = 0;
    qint64 down = 0;
    VELYN_RECORD(Inner, VELYN_FIELD(up), VELYN_FIELD(down))
};

struct Sample {
    QString name = QStringLiteral("x");
    int mixedPort = 7890;
    std::optional<QString> note;
    Mode mode = Mode::rule;
    DnsMode dnsMode = DnsMode::normal;
    QList<Inner> inner;
    OrderedMap<QString, QString> selected;
    double scale = 1.0;
    qint64 id = 0;
    // The order of this list is the order of keys in the JSON and of parts in the text, so moving
    // an entry changes the strings expected below. VELYN_FIELD_KEY renames a field in JSON while
    // the text keeps the member name, and id alone must be present on reading.
    VELYN_RECORD(Sample, VELYN_FIELD(name), VELYN_FIELD_KEY(mixedPort, "mixed-port"), VELYN_FIELD(note),
                 VELYN_FIELD(mode), VELYN_FIELD_KEY(dnsMode, "enhanced-mode"), VELYN_FIELD(inner),
                 VELYN_FIELD(selected), VELYN_FIELD(scale), VELYN_FIELD_REQUIRED(id))
};

TEST(Record, MissingAndNullKeysGiveDefaults) {
    // id is given because reading fails without it. The null name yields the default "x", not an
    // empty string.
    const auto sample = fromJson<Sample>(Json::parse(R"({"id": 1, "name": null})"));
    EXPECT_EQ(sample, with(Sample{}, &Sample::id, qint64(1)));
}

TEST(Record, WritesEveryKeyInFieldOrderAndReadsItBack) {
    Sample sample;
    sample.id = 7421806616956936192; // beyond 2^53: must stay exact
    sample.note = QStringLiteral("n");
    sample.dnsMode = DnsMode::fakeIp;
    sample.inner = {Inner{1, 2}};
    // "b" goes in before "a", so a map that sorted its keys would fail the comparison of the dump.
    sample.selected.insert(QStringLiteral("b"), QStringLiteral("1"));
    sample.selected.insert(QStringLiteral("a"), QStringLiteral("2"));
    const Json json = toJson(sample);
    EXPECT_EQ(json.dump(), R"({"name":"x","mixed-port":7890,"note":"n","mode":"rule","enhanced-mode":"fake-ip",)"
                           R"("inner":[{"up":1,"down":2}],"selected":{"b":"1","a":"2"},"scale":1.0,)"
                           R"("id":7421806616956936192})");
    EXPECT_EQ(fromJson<Sample>(json), sample);
    // An unset optional is written as null rather than left out.
    EXPECT_EQ(toJson(Sample{})["note"], Json(nullptr));
}

TEST(Record, ReaderErrorsNameTheKindAndPath) {
    struct Case {
        const char* json;
        JsonReadError::Kind kind;
        std::string path;
    };
    // Paths use JSON keys and zero-based indexes: {"down": true} is the second entry of inner,
    // hence inner[1].down, and the first entry passes although it lacks down. A wrong root has an
    // empty path.
    const Case cases[] = {
        {R"({"id": 1, "mixed-port": "7890"})", JsonReadError::Kind::WrongType, "mixed-port"},
        {R"({"id": 1, "mode": "Rule"})", JsonReadError::Kind::UnknownName, "mode"},
        {R"({"id": 1, "enhanced-mode": "fakeIp"})", JsonReadError::Kind::UnknownName, "enhanced-mode"},
        {R"({"id": 1, "inner": [{"up": 1}, {"down": true}]})", JsonReadError::Kind::WrongType, "inner[1].down"},
        {R"({"name": "x"})", JsonReadError::Kind::MissingRequired, "id"},
        {R"([1, 2])", JsonReadError::Kind::WrongType, ""},
        {R"({"id": 1.5})", JsonReadError::Kind::WrongType, "id"},
    };
    for (const auto& c : cases) {
        try {
            fromJson<Sample>(Json::parse(c.json));
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const JsonReadError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.json;
            EXPECT_EQ(error.path(), c.path) << c.json;
        }
    }
    EXPECT_THROW(fromJsonText<Sample>(QStringLiteral("{nope")), JsonReadError);
}

TEST(Record, CatchingReaderFallsBack) {
    // The fallback is returned whole: down stays 9 instead of taking its default 0.
    EXPECT_EQ(fromJsonOr<Inner>(Json::parse(R"({"up": "a"})"), Inner{9, 9}), (Inner{9, 9}));
}

TEST(Record, TextForm) {
    Sample sample;
    sample.inner = {Inner{1, 2}};
    sample.selected.insert(QStringLiteral("g"), QStringLiteral("n"));
    EXPECT_EQ(toText(sample), QStringLiteral("Sample(name: x, mixedPort: 7890, note: null, mode: Mode.rule, "
                                             "dnsMode: DnsMode.normal, inner: [Inner(up: 1, down: 2)], "
                                             "selected: {g: n}, scale: 1.0, id: 0)"));
}

TEST(Record, EqualityIsDeepAndOrdered) {
    Sample a, b;
    // Both maps hold the same pairs, so the order alone makes them unequal.
    a.selected = {{QStringLiteral("x"), QStringLiteral("1")}, {QStringLiteral("y"), QStringLiteral("2")}};
    b.selected = {{QStringLiteral("y"), QStringLiteral("2")}, {QStringLiteral("x"), QStringLiteral("1")}};
    EXPECT_NE(a, b);
    b.selected = a.selected;
    EXPECT_EQ(a, b);
}

} // namespace
} // namespace velyn
