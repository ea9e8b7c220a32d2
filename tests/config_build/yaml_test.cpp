/*
 * Checks the YAML encoder from two sides. Tables of exact expected text hold the layout, the key
 * quoting and the escapes in place. After them a seeded generator builds random Json trees, which
 * are encoded, parsed by yaml-cpp, turned back into Json by readBack and compared with the
 * original. The tables catch a changed form that still parses; the round trip catches text that
 * parses to something else.
 */
#include "config_build/yaml.h"

#include "support/async.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <random>
#include <regex>

namespace velyn {
namespace {

std::string encode(const Json& value) {
    return yaml().encodeUtf8(value);
}

// ---- The fixed layout ----------------------------------------------------------------------------------

TEST(YamlEncode, WritesTheConfigurationLayoutByteForByte) {
    // The keys are not in alphabetical order, so the expected text also holds Json and the encoder
    // to the order in which keys were written.
    const Json config = Json::parse(R"({
        "mode": "rule",
        "allow-lan": false,
        "mixed-port": 7890,
        "tun": {"enable": false, "device": "Velyn", "dns-hijack": ["any:53"], "route-address": []},
        "hosts": {}
    })");
    EXPECT_EQ(encode(config), "mode: \"rule\"\n"
                              "allow-lan: false\n"
                              "mixed-port: 7890\n"
                              "tun:\n"
                              "  enable: false\n"
                              "  device: \"Velyn\"\n"
                              "  dns-hijack:\n"
                              "    - \"any:53\"\n"
                              "  route-address: []\n"
                              "hosts: {}\n");
}

TEST(YamlEncode, WritesScalarsAndNesting) {
    struct Case {
        const char* name;
        Json value;
        std::string text;
    };
    // A braced list becomes a Json object when its elements are pairs that start with a string,
    // and an array otherwise: {{"a", ""}} is a map, {1, "x"} a list. In the expected blocks "|"
    // keeps the final line feed and "|-" says there is none. The real 2.0 must keep its fraction,
    // or it would read back as an integer.
    const std::vector<Case> cases = {
        {"log level stays a quoted top-level text", {{"log-level", "error"}}, "log-level: \"error\"\n"},
        {"two lines ending in a line feed", {{"a", "one\ntwo\n"}}, "a: |\n  one\n  two\n"},
        {"two lines without the final line feed", {{"a", "one\ntwo"}}, "a: |-\n  one\n  two\n"},
        {"block text in a list", {{"a", Json::array({"x\ny"})}}, "a:\n  - |-\n    x\n    y\n"},
        {"empty line inside a block keeps its indent", {{"a", "x\n\ny"}}, "a: |-\n  x\n  \n  y\n"},
        {"empty text", {{"a", ""}}, "a: \"\"\n"},
        {"words and numbers in text form are quoted",
         {{"a", "true"}, {"b", "7890"}},
         "a: \"true\"\nb: \"7890\"\n"},
        {"quote and backslash", {{"a", "say \"hi\" \\ bye"}}, "a: \"say \\\"hi\\\" \\\\ bye\"\n"},
        {"null, integers and reals",
         {{"n", nullptr}, {"i", -42}, {"u", 18446744073709551615ull}, {"r", 1.5}, {"w", 2.0}},
         "n: null\ni: -42\nu: 18446744073709551615\nr: 1.5\nw: 2.0\n"},
        {"list of maps and list of lists", Json::parse(R"({"p": [{"name": "a", "port": 1}, [[1, 2]]]})"),
         "p:\n  - name: \"a\"\n    port: 1\n  - - - 1\n      - 2\n"},
        {"empty containers at the top", Json::object(), "{}\n"},
        {"top-level list", {1, "x"}, "- 1\n- \"x\"\n"},
        {"unicode stays raw", {{"节点", "香港 🇭🇰"}}, "节点: \"香港 🇭🇰\"\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encode(c.value), c.text) << c.name;
}

TEST(YamlEncode, QuotesOnlyKeysThatWouldReadBackDifferently) {
    const std::vector<std::pair<std::string, bool>> keys = {
        {"mixed-port", false},
        {"geosite:cn", false},
        {"+.example.com", false},
        {"a#b", false},
        {"http://x", false},
        {"-a", false},
        {"a b", false},
        {"*.lan", true},
        {"true", true},
        {"false", true},
        {"null", true},
        {"~", true},
        {"?", true},
        {":", true},
        {"-", true},
        {" lead", true},
        {"trail ", true},
        {"a\nb", true},
        {"a\rb", true},
        {"{x", true},
        {"[x", true},
        {">x", true},
        {",x", true},
        {"&x", true},
        {"#x", true},
        {"|x", true},
        {"@x", true},
        {"%x", true},
        {"12", true},
        {"-1.5", true},
        {".5", true},
        {"- x", true},
        {"? x", true},
        {"a:", true},
        {"a: b", true},
        {"a #b", true},
        // closed gaps
        {"", true},
        {"'q", true},
        {"\"q", true},
        {"!tag", true},
        {"`x", true},
        {"True", true},
        {"NULL", true},
        {"1e3", true},
        {"0x1F", true},
        {"+1", true},
        {".inf", true},
        {".NaN", true},
        {"1_000", true},
        {"<<", true},
        {"--- x", true},
        {"a\tb", true},
        {"a\u2028b", true},
        {"\u00a0x", true},
        {"1.2.3.4", false},
        {"v1", false},
    };
    for (const auto& [key, quoted] : keys) {
        // The value is an integer because it is written without quotes, and the key stands at the
        // very start of the text, so looking at the first character is enough.
        const std::string text = encode(Json{{key, 1}});
        EXPECT_EQ(text.front() == '"', quoted) << "key [" << key << "] -> " << text;
    }
    // The loop looks at one character only; this line also checks the escape inside the quotes and
    // the closing quote.
    EXPECT_EQ(encode(Json{{"a\tb", 1}}), "\"a\\tb\": 1\n");
}

TEST(YamlEncode, EscapesWhatARawScalarWouldLose) {
    // The second text is the whole scalar with its quotes. The one with a NUL is built with its
    // length, 5, since a plain C string would end at the NUL after three characters.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tab\there", "\"tab\\there\""},
        {"cr\rhere", "\"cr\\rhere\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"esc\x1b del\x7f", "\"esc\\u001B del\\u007F\""},
        {"nel\u0085 ls\u2028 ps\u2029 bom\ufeff", "\"nel\\u0085 ls\\u2028 ps\\u2029 bom\\uFEFF\""},
        // multi-line texts that a literal block would not give back
        {" lead\nx", "\" lead\\nx\""},
        {"a\n\n", "\"a\\n\\n\""},
        {"\n", "\"\\n\""},
        {"\n\tx", "\"\\n\\tx\""},
        {"a\r\nb", "\"a\\r\\nb\""},
        // ill-formed UTF-8 is replaced, never written raw
        {"bad\xff", "\"bad\xef\xbf\xbd\""},
    };
    for (const auto& [text, expected] : cases) {
        std::string written = encode(Json{{"k", text}});
        // A fatal check, because substr(3) below throws on a text shorter than the "k: " it cuts
        // off.
        ASSERT_TRUE(written.starts_with("k: ")) << written;
        EXPECT_EQ(written.substr(3), expected + "\n") << "text [" << text << "]";
    }
}

TEST(YamlEncode, FailsOnValuesWithoutATextForm) {
    // The binary value sits inside a map, so the error has to come out of a container and not just
    // from the top value.
    EXPECT_THROW(encode(Json{{"b", Json::binary({1, 2})}}), YamlEncodeError);
}

TEST(YamlEncode, TaskEncodesOnAWorker) {
    // The task gives a QString instead of UTF-8 bytes, so the text is checked once more in that
    // form.
    EXPECT_EQ(test::await(encodeYamlTask(Json{{"mode", "rule"}})), QString("mode: \"rule\"\n"));
}

// ---- Reading the output back -------------------------------------------------------------------------

// Resolves a plain scalar by the YAML 1.2 core schema, as the core's reader does.
Json resolvePlain(const std::string& text) {
    static const std::regex integer(R"([-+]?[0-9]+)");
    static const std::regex real(R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?)");
    // Words come first, then integers, then reals. The real pattern matches integers too, so
    // trying it earlier would turn 12 into 12.0 and cost large integers their last digits. Null
    // has no branch, as yaml-cpp already reports a plain null as a Null node.
    if (text == "true" || text == "True" || text == "TRUE")
        return true;
    if (text == "false" || text == "False" || text == "FALSE")
        return false;
    if (text == ".nan")
        return std::nan("");
    if (text == ".inf")
        return std::numeric_limits<double>::infinity();
    if (text == "-.inf")
        return -std::numeric_limits<double>::infinity();
    if (std::regex_match(text, integer)) {
        // The sign picks the parser: 18446744073709551615 fits only the unsigned one,
        // -9223372036854775808 only the signed one. Json compares the two kinds by value, so a
        // generated signed 5 equals the unsigned 5 made here.
        if (text.front() == '-')
            return std::stoll(text);
        return std::stoull(text);
    }
    if (std::regex_match(text, real))
        return std::stod(text);
    return text;
}

Json readBack(const YAML::Node& node) {
    switch (node.Type()) {
    case YAML::NodeType::Null:
        return nullptr;
    case YAML::NodeType::Scalar:
        // yaml-cpp tags quoted and block scalars with "!". Those stay text, so "true" in quotes
        // comes back as a string, while a plain true goes through resolvePlain and becomes a
        // boolean.
        return node.Tag() == "!" ? Json(node.Scalar()) : resolvePlain(node.Scalar());
    case YAML::NodeType::Sequence: {
        Json list = Json::array();
        for (const auto& element : node)
            list.push_back(readBack(element));
        return list;
    }
    case YAML::NodeType::Map: {
        Json map = Json::object();
        for (const auto& entry : node) {
            // Keys are resolved like values. A key 12 that was written without quotes therefore
            // comes back as an integer and throws below, where taking its raw text would hide the
            // missing quotes.
            const Json key = readBack(entry.first);
            if (!key.is_string())
                throw std::runtime_error("key read back as " + key.dump());
            map[key.get<std::string>()] = readBack(entry.second);
        }
        return map;
    }
    case YAML::NodeType::Undefined:
        break;
    }
    throw std::runtime_error("undefined node");
}

// Pieces that trip naive emitters: indicators, number and word look-alikes, blanks at the ends, line
// breaks, quotes and escapes, non-ASCII. The second list adds what must be escaped.
const std::vector<std::string> printablePieces = {
    "a",  "Z",    "x y",  " ",  "  ",  "\t",  "\n", "\n",   "\n\n", ":",      ": ",  "#",       " #",
    "-",  "- ",   "?",    "? ", "\"",  "'",   "\\", "|",    ">",    "{",      "}",   "[",       "]",
    ",",  "&",    "*",    "!",  "%",   "@",   "`",  "~",    "<<",   "0",      "7",   ".",       "e5",
    "0x", "true", "null", "No", "---", "...", "é",  "中文", "😀",    "\u00a0", "\\n", "\\u0041",
};
const std::vector<std::string> escapedPieces = {
    "\r",     "\r\n",   "\x01",   "\x1b",   "\x7f",   "\u0080",
    "\u0085", "\u009f", "\u2028", "\u2029", "\ufeff", "\uffff",
};

// Builds a random Json tree from a seed. All choices draw from the one m_random, so a seed from a
// failure message gives the same tree again, though not necessarily with another standard library,
// whose distributions may differ. Adding or moving a draw changes all that follow it.
class TreeGenerator {
public:
    explicit TreeGenerator(unsigned seed)
        : m_random(seed) {}

    Json any(int depth) {
        // At depth 0 only 0 to 6 can come up, which are the scalars, and this ends the recursion.
        // Above that 7 to 9 give a map and 10 and 11 a list, so 5 draws in 12 go deeper.
        switch (pick(depth > 0 ? 12 : 7)) {
        case 0:
            return nullptr;
        case 1:
            return pick(2) == 0;
        case 2:
            return integer();
        case 3:
            return real();
        case 4:
        case 5:
        case 6:
            return text();
        case 7:
        case 8:
        case 9:
            return map(depth - 1);
        default:
            return list(depth - 1);
        }
    }

    Json map(int depth) {
        Json map = Json::object();
        // Makes 0 to 7 entries, so empty maps occur. A key drawn twice overwrites its earlier
        // value. The right side of the assignment is evaluated first, so the value is drawn before
        // its key.
        for (int i = pick(8); i > 0; --i)
            map[text()] = any(depth);
        return map;
    }

    Json list(int depth) {
        Json list = Json::array();
        for (int i = pick(5); i > 0; --i)
            list.push_back(any(depth));
        return list;
    }

    std::string text() {
        // One text in four may hold pieces that need escapes, and there each piece is one with a
        // chance of one in three. Keeping them out of the other texts leaves enough that can be
        // written as literal blocks.
        const bool escaped = pick(4) == 0;
        std::string text;
        // 0 to 6 pieces, so the empty text occurs as a value and as a key.
        for (int i = pick(7); i > 0; --i) {
            const auto& pieces = escaped && pick(3) == 0 ? escapedPieces : printablePieces;
            text += pieces[pick(static_cast<int>(pieces.size()))];
        }
        return text;
    }

private:
    // The distribution includes both ends, hence bound - 1: pick(7) gives 0 to 6. The bound must
    // be at least 1.
    int pick(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }

    Json integer() {
        // Half of the integers are the lowest signed or the highest unsigned 64-bit value, the
        // ends where a wrong integer type would show.
        switch (pick(4)) {
        case 0:
            return std::numeric_limits<std::int64_t>::min();
        case 1:
            return std::numeric_limits<std::uint64_t>::max();
        default:
            return std::uniform_int_distribution<std::int64_t>(-100000, 100000)(m_random);
        }
    }

    Json real() {
        // Whole reals and very large or small ones are listed because random draws would hardly
        // produce them. NaN is left out: it does not equal itself, so the comparison of the trees
        // would fail.
        static const std::vector<double> specials = {0.5, -2.0, 1e20, 1e-7, 123456.789, 3.0};
        return pick(2) == 0 ? Json(specials[pick(static_cast<int>(specials.size()))])
                            : Json(std::uniform_real_distribution<double>(-1e6, 1e6)(m_random));
    }

    std::mt19937 m_random;
};

std::size_t count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    // Moves on by one character, so overlapping matches count as well: "aa" is found twice in
    // "aaa".
    for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

TEST(YamlEncode, GeneratedTreesReadBackEqual) {
    std::size_t literalBlocks = 0;
    std::size_t quotedKeys = 0;
    for (unsigned seed = 1; seed <= 2000; ++seed) {
        TreeGenerator generator(seed);
        // Every tenth seed may put a scalar or a list at the root; the others start with a map.
        // map(4) can nest five containers, with depths 4 down to 0.
        const Json tree = seed % 10 == 0 ? generator.any(4) : generator.map(4);
        const std::string text = encode(tree);
        Json back;
        try {
            back = readBack(YAML::Load(text));
        } catch (const std::exception& error) {
            FAIL() << "seed " << seed << ": " << error.what() << "\n" << text;
        }
        ASSERT_EQ(back, tree) << "seed " << seed << "\n" << text;
        literalBlocks += count(text, ": |\n") + count(text, ": |-\n") + count(text, "- |");
        // Takes the quotes that follow a line feed or a blank and subtracts those that open a map
        // value. For a line with the key "12" and the value "x", both quoted and indented, that is
        // 0 + 2 - 1 = 1. Each subtracted match also holds a counted one, so the unsigned sum
        // cannot wrap.
        quotedKeys += count(text, "\n\"") + count(text, " \"") - count(text, ": \"");
    }
    // the trees must actually exercise the hard cases
    EXPECT_GT(literalBlocks, 500u);
    EXPECT_GT(quotedKeys, 1000u);
}

} // namespace
} // namespace velyn
