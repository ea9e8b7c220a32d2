#include "common/json.h"
#include "common/json_plain_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velyn {
namespace {

// Equal values of equal JSON types all the way down: the library counts 1 and 1u and 1.0 as equal, but a
// reader of the program's records does not (a whole number read as a fraction is refused).
::testing::AssertionResult sameDocument(const Json& actual, const Json& expected) {
    if (actual.type() != expected.type())
        return ::testing::AssertionFailure()
               << actual.dump() << " is " << actual.type_name() << ", expected " << expected.type_name();
    if (actual.is_object()) {
        if (actual.size() != expected.size())
            return ::testing::AssertionFailure() << actual.dump() << " differs from " << expected.dump();
        auto a = actual.items().begin();
        for (const auto& [key, value] : expected.items()) {
            if (a.key() != key)
                return ::testing::AssertionFailure() << "key " << a.key() << " where " << key << " was expected";
            if (auto inner = sameDocument(a.value(), value); !inner)
                return inner;
            ++a;
        }
        return ::testing::AssertionSuccess();
    }
    if (actual.is_array()) {
        if (actual.size() != expected.size())
            return ::testing::AssertionFailure() << actual.dump() << " differs from " << expected.dump();
        for (std::size_t i = 0; i < actual.size(); ++i)
            if (auto inner = sameDocument(actual[i], expected[i]); !inner)
                return inner;
        return ::testing::AssertionSuccess();
    }
    if (actual != expected)
        return ::testing::AssertionFailure() << actual.dump() << " differs from " << expected.dump();
    return ::testing::AssertionSuccess();
}

std::optional<Json> libraryParse(const std::string& text) {
    try {
        return Json::parse(text);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// An object of `count` keys; `repeated`: the last key is the first one again.
std::string manyKeys(int count, bool repeated) {
    std::string text = "{";
    for (int i = 0; i < count; ++i)
        text += "\"k" + std::to_string(repeated && i == count - 1 ? 0 : i) + "\":" + std::to_string(i) + ",";
    text.back() = '}';
    return text;
}

// A string longer than the room a reading starts with, many times over, with escapes and UTF-8 of every
// length throughout: a document's text sent as a string.
std::string longEscapedString() {
    std::string text = "\"";
    for (int i = 0; i < 8000; ++i)
        text += R"({\"k\":\"é中😀\u00e9\ud83d\ude00\\\n\"},)";
    return text + "\"";
}

// Every text reads as the library reads it: the same document, or a malformed-text failure where the
// library fails. `quick` tells whether the quick reader takes the text itself or leaves it to the library.
TEST(PlainJsonReader, ReadsEveryTextAsTheLibraryDoes) {
    const struct {
        std::string text;
        bool quick;
    } cases[] = {
        // Documents of every kind.
        {"{}", true},
        {"[]", true},
        {R"({"a":1,"b":[true,false,null],"c":{"d":"e","f":[]},"g":{}})", true},
        {" \n\t\r{ \"a\" : [ 1 , 2 ] ,\"b\":{ } } \r\n", true},
        {"42", true},
        {R"("text")", true},
        {"null", true},
        {R"({"a":1,"b":2,"a":3})", true},
        {manyKeys(40, false), true},
        {manyKeys(40, true), true},
        // The core's reply: a document whose data is a document's text.
        {R"({"id":"getConnections#1","method":"getConnections","data":"{\"connections\":[{\"id\":\"c1\",\"upload\":5}]}","code":0})",
         true},
        // Numbers: whole ones are unsigned unless negative; too large for 64 bits, they become fractions.
        {"[0,-0,1,-1,123456789012345678,1234567890123456789,9223372036854775807,-9223372036854775807]", true},
        {"[-9223372036854775808,-9223372036854775809,18446744073709551615,18446744073709551616]", true},
        {"[1.5,-2.5e10,1E2,1e-2,0.1,0e0,-0.0,1E+2]", true},
        {"[123456789012345678901234567890]", true},
        // Strings: escapes, surrogate pairs, a zero character, UTF-8 of every length.
        {R"(["\"\\\/\b\f\n\r\t", "\u00e9\u4E2D\ud83d\ude00\u0000", "é中😀ü"])", true},
        {"\"" + std::string(70'000, 'x') + "\\n\"", true},
        {longEscapedString(), true},
        {"[" + longEscapedString() + "," + longEscapedString() + "]", true},
        {nested(256), true},
        // Valid, but left to the library.
        {"\xEF\xBB\xBF{}", false},
        // Malformed: the library's failure, whichever reader saw it first.
        {"", false},
        {"  ", false},
        {"{", false},
        {"[1,]", false},
        {R"({"a":1,})", false},
        {R"({"a" 1})", false},
        {"{'a':1}", false},
        {"[1 2]", false},
        {"{}x", false},
        {"01", false},
        {"-", false},
        {"1.", false},
        {"1e", false},
        {"1e400", false},
        {"tru", false},
        {"nul", false},
        {R"("\x")", false},
        {R"("\u12")", false},
        {R"("\ud800")", false},
        {R"("\udc00")", false},
        {R"("\ud800\u0041")", false},
        {"\"a\x01\"", false},
        {"\"unterminated", false},
        {"\"\xC3\"", false},
        {"\"\xC0\xAF\"", false},
        {"\"\xED\xA0\x80\"", false},
        {"\"\xF5\x80\x80\x80\"", false},
        {"\"\xE2\x82\"", false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text.substr(0, 120));
        Json quick;
        EXPECT_EQ(detail::readPlainJson(entry.text, quick), entry.quick);
        const std::optional<Json> expected = libraryParse(entry.text);
        if (expected) {
            EXPECT_TRUE(sameDocument(parseJson(entry.text), *expected));
            if (entry.quick) {
                EXPECT_TRUE(sameDocument(quick, *expected));
            }
        } else {
            try {
                parseJson(entry.text);
                ADD_FAILURE() << "read a text the library refuses";
            } catch (const JsonReadError& error) {
                EXPECT_EQ(error.kind(), JsonReadError::Kind::Malformed);
            }
        }
    }
}

TEST(PlainJsonReader, RefusesNestingBeyondTheLimitLikeTheFullReader) {
    Json value;
    EXPECT_FALSE(detail::readPlainJson(nested(kMaxJsonDepth + 1), value));
    EXPECT_THROW(parseJson(nested(kMaxJsonDepth + 1)), JsonReadError);
    EXPECT_NO_THROW(parseJson(nested(kMaxJsonDepth)));
}

} // namespace
} // namespace velyn
