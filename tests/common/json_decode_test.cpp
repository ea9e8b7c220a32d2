/*
 * Checks JSON decoding that picks its thread by text length, and the writing of single strings as
 * JSON. Texts shorter than kJsonWorkerThreshold are decoded on the calling thread and longer ones
 * on a worker, with the threshold itself already counting as long. Both paths must give the same
 * values and the same kinds of JsonReadError, including when the top-level value is not of the
 * requested shape.
 */
#include "common/json_decode.h"
#include "common/json_string.h"

#include "support/async.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

// An object text of exactly `length` UTF-16 units: {"k":"xxx…"}.
QString objectOfLength(qsizetype length) {
    // The empty frame takes 8 units, so length must be at least 8; exactly 8 gives an empty string
    // as the value.
    const QString frame = QStringLiteral("{\"k\":\"\"}");
    return QStringLiteral("{\"k\":\"") + QString(length - frame.size(), QLatin1Char('x')) +
           QStringLiteral("\"}");
}

QString arrayOfLength(qsizetype length) {
    // Blanks between the brackets are valid JSON, so this is an empty array of any wanted length
    // from 2 up.
    return QLatin1Char('[') + QString(length - 2, QLatin1Char(' ')) + QLatin1Char(']');
}

JsonReadError::Kind decodeFailure(const QString& text, JsonShape shape) {
    try {
        test::await(commonToJSON(text, shape));
    } catch (const JsonReadError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "decoding did not fail";
    // No case expects this kind, so a decoding that wrongly succeeds also fails the caller's
    // comparison. FAIL() cannot be used here because it returns without a value.
    return JsonReadError::Kind::MissingRequired;
}

TEST(CommonToJSON, DecodesTextsFrom51200UnitsOnAWorker) {
    const struct {
        qsizetype length;
        JsonDecodePath path;
    } cases[] = {
        {8, JsonDecodePath::callingThread},
        {kJsonWorkerThreshold - 1, JsonDecodePath::callingThread},
        {kJsonWorkerThreshold, JsonDecodePath::worker},
        {kJsonWorkerThreshold + 1, JsonDecodePath::worker},
    };
    for (const auto& c : cases) {
        const QString text = objectOfLength(c.length);
        ASSERT_EQ(text.size(), c.length);
        const JsonDecoding decoding = test::await(decodeJsonReportingPath(text, JsonShape::object));
        EXPECT_EQ(decoding.path, c.path) << c.length;
        EXPECT_EQ(decoding.value["k"].get<std::string>().size(), static_cast<std::size_t>(c.length - 8));
    }
    EXPECT_EQ(kJsonWorkerThreshold, 51'200);
}

TEST(CommonToJSON, CountsUtf16UnitsNotBytes) {
    // 25,597 two-byte UTF-8 characters plus the frame: 51,205 bytes, but only 25,605 UTF-16 units.
    const QString text = QStringLiteral("{\"k\":\"") + QString(25'597, QChar(0x00e9)) + QStringLiteral("\"}");
    // The length is 25,597 + 8 = 25,605 units, far below the threshold, whereas a count of UTF-8
    // bytes would exceed it and choose the worker.
    EXPECT_EQ(test::await(decodeJsonReportingPath(text, JsonShape::object)).path,
              JsonDecodePath::callingThread);
}

TEST(CommonToJSON, KeepsKeyOrderAndExactIntegers) {
    const Json value =
        test::await(commonToJSON(QStringLiteral(R"({"b":1,"a":7421806616956936192})"), JsonShape::object));
    // Key b stays ahead of a, which an object type that sorts its keys would not keep. The number
    // lies far above 2^53, beyond which a double no longer holds every integer, so it must be read
    // as an integer.
    EXPECT_EQ(value.dump(), R"({"b":1,"a":7421806616956936192})");
    const Json list =
        test::await(commonToJSON(QStringLiteral(R"([{"name":"DIRECT"}, 2])"), JsonShape::array));
    EXPECT_EQ(list.size(), 2u);
}

TEST(CommonToJSON, FailsWithTheReaderErrorOnBothPaths) {
    const struct {
        QString text;
        JsonShape shape;
        JsonReadError::Kind kind;
    } cases[] = {
        {QStringLiteral("[1]"), JsonShape::object, JsonReadError::Kind::WrongType},
        {QStringLiteral("{}"), JsonShape::array, JsonReadError::Kind::WrongType},
        {QStringLiteral("\"text\""), JsonShape::object, JsonReadError::Kind::WrongType},
        {QStringLiteral("null"), JsonShape::array, JsonReadError::Kind::WrongType},
        {arrayOfLength(kJsonWorkerThreshold), JsonShape::object, JsonReadError::Kind::WrongType},
        {objectOfLength(kJsonWorkerThreshold), JsonShape::array, JsonReadError::Kind::WrongType},
        {QStringLiteral("{"), JsonShape::object, JsonReadError::Kind::Malformed},
        {QString(), JsonShape::object, JsonReadError::Kind::Malformed},
        {QStringLiteral("{\"a\":1} x"), JsonShape::object, JsonReadError::Kind::Malformed},
        {objectOfLength(kJsonWorkerThreshold).chopped(1), JsonShape::object, JsonReadError::Kind::Malformed},
        {objectOfLength(kJsonWorkerThreshold + 1).chopped(1) + QLatin1Char(','), JsonShape::object,
         JsonReadError::Kind::Malformed},
    };
    // The last two broken texts fall on either side of the threshold: 51,200 units less one leaves
    // 51,199 for the calling thread, while 51,201 less one plus a comma is 51,201 again and goes
    // to the worker.
    for (const auto& c : cases)
        EXPECT_EQ(decodeFailure(c.text, c.shape), c.kind) << c.text.left(20).toStdString();
}

TEST(DecodeJSONTask, DecodesOnAWorkerWhateverTheLength) {
    EXPECT_EQ(test::await(decodeJSONTask(QStringLiteral("{\"a\":[1,2]}"), JsonShape::object)),
              Json::parse(R"({"a":[1,2]})"));
    // The shape is checked here too: a valid but empty list is refused where an object was asked
    // for.
    EXPECT_THROW(test::await(decodeJSONTask(QStringLiteral("[]"), JsonShape::object)), JsonReadError);
}

// A string written straight into a command line reads exactly as the written value would, to the byte.
TEST(AppendJsonString, WritesAStringAsTheValueWouldBeWritten) {
    std::string everyAsciiByte;
    // This covers the zero byte, the other control characters, the quote and the backslash, the
    // places where escaping matters.
    for (int c = 0; c < 0x80; ++c)
        everyAsciiByte += static_cast<char>(c);
    for (const std::string& text : {std::string(), std::string("HK 01"), everyAsciiByte,
                                    std::string("\u00fc \u65e5\u672c \U0001F680 \"\\/"),
                                    std::string(R"({"proxy-name":"a \"b\"","timeout":5000})")}) {
        // Starting from a non-empty string shows that the function appends and keeps what is
        // already there.
        std::string written = "x";
        appendJsonString(written, text);
        EXPECT_EQ(written, "x" + dumpJsonUtf8(Json(text)));
    }
}

} // namespace
} // namespace velyn
