// The stand-in core's YAML reading: what aliases may repeat is bounded, and a document whose aliases
// repeat one another exponentially is refused at the alias that crosses the bound.

#include "config_model.h"
#include "yaml_json.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace velyn::test {
namespace {

using fakecore::aliasBudgetFor;
using fakecore::ConfigModel;
using fakecore::Json;
using fakecore::parseYaml;

// Anchors a0 .. a<levels>, each a list of `fanOut` aliases to the one before: the last stands for
// fanOut^levels copies of the first.
std::string nestedAliases(int levels, int fanOut) {
    std::string text = "a0: &a0 \"lol\"\n";
    for (int level = 1; level <= levels; ++level) {
        text += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
        for (int i = 0; i < fanOut; ++i)
            text += (i ? ", *a" : "*a") + std::to_string(level - 1);
        text += "]\n";
    }
    return text;
}

std::string failureOf(const std::string& text, std::size_t budget) {
    try {
        parseYaml(text, budget);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

TEST(StandInYaml, NineLevelsOfNineAliasesAreRefusedAtTheAliasThatCrossesTheBudget) {
    const std::string text = "proxies: []\n" + nestedAliases(9, 9);
    const std::string failure = failureOf(text, aliasBudgetFor(text.size()));
    EXPECT_NE(failure.find("excessive aliasing"), std::string::npos) << failure;
    // The reading stops at the alias whose copy would pass the budget (in a6, whose copies of a5 weigh
    // over a megabyte each), not at the end of the document after copying everything before it.
    EXPECT_EQ(failure.rfind("yaml: line 8: ", 0), 0u) << failure;
}

// Each node weighs its text and sizeof(Json); an anchor weighs its whole tree, copies of its own aliases
// included. A budget of exactly what the aliases repeat reads the document; one byte less refuses it.
TEST(StandInYaml, TheBudgetWeighsEveryCopyAnAliasMakes) {
    constexpr std::size_t node = sizeof(Json);
    struct Case {
        const char* what;
        std::string text;
        std::size_t repeated;
    };
    const std::string longText(1000, 'x');
    // The anchors of nestedAliases(3, 3): "lol", then lists of three copies of the one before.
    constexpr std::size_t a0 = node + 3;
    constexpr std::size_t a1 = node + 3 * a0;
    constexpr std::size_t a2 = node + 3 * a1;
    const Case cases[] = {
        {"one scalar", "a: &a x\nb: *a\n", node + 1},
        {"a long scalar weighs its text", "a: &a " + longText + "\nb: [*a, *a]\n", 2 * (node + 1000)},
        {"a mapping weighs its keys and values", "a: &a {k: v}\nb: *a\n", node + (node + 1) * 2},
        // b's weight is its list and its two copies of a; c repeats all of it.
        {"an anchor counts the copies inside it", "a: &a x\nb: &b [*a, *a]\nc: *b\n",
         2 * (node + 1) + (node + 2 * (node + 1))},
        {"levels multiply", nestedAliases(3, 3), 3 * a0 + 3 * a1 + 3 * a2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failureOf(c.text, c.repeated), "") << c.what;
        const std::string failure = failureOf(c.text, c.repeated - 1);
        EXPECT_NE(failure.find("excessive aliasing"), std::string::npos) << c.what << ": " << failure;
    }
}

TEST(StandInYaml, ASubscriptionsSharedNodeListReadsWithinTheDefaultBudget) {
    // Two thousand nodes, their names in one anchored list that thirty groups share.
    std::string text = "proxies:\n";
    std::string names;
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "node-" + std::to_string(i) + "-somewhere-far-away";
        text += "  - {name: " + name + ", type: ss, server: 127.0.0.1, port: 8388, cipher: aes-128-gcm, "
                "password: secret}\n";
        names += (i ? ", " : "") + name;
    }
    text += "all-nodes: &all [" + names + "]\nproxy-groups:\n";
    for (int group = 0; group < 30; ++group)
        text += "  - {name: group-" + std::to_string(group) + ", type: select, proxies: *all}\n";

    const Json config = parseYaml(text);
    ASSERT_EQ(config["proxy-groups"].size(), 30u);
    EXPECT_EQ(config["proxy-groups"][29]["proxies"].size(), 2000u);
    EXPECT_EQ(config["proxy-groups"][29]["proxies"][1999], "node-1999-somewhere-far-away");
}

// What a document reads as, against the JSON a core would hand on: merges applied, tags kept, numbers
// told from texts so that nothing the subscription wrote changes its text on the way through.
TEST(StandInYaml, ReadsScalarsMergesAndTagsAsACoreDoes) {
    struct Case {
        const char* what;
        std::string yaml;
        const char* json;
    };
    const Case cases[] = {
        {"a merge brings in the anchor's keys", "base: &b {type: ss, port: 443}\nnode:\n  <<: *b\n  name: n\n",
         R"({"base":{"type":"ss","port":443},"node":{"type":"ss","port":443,"name":"n"}})"},
        {"an explicit key beats a merged one, before or after the merge",
         "b: &b {port: 1, udp: true}\nn: {port: 2, <<: *b}\nm: {<<: *b, udp: false}\n",
         R"({"b":{"port":1,"udp":true},"n":{"port":2,"udp":true},"m":{"port":1,"udp":false}})"},
        {"of a list of merges the earlier wins", "a: &a {x: 1, y: 1}\nb: &b {y: 2, z: 2}\nn: {<<: [*a, *b]}\n",
         R"({"a":{"x":1,"y":1},"b":{"y":2,"z":2},"n":{"x":1,"y":1,"z":2}})"},
        {"a merge of a merged mapping", "a: &a {x: 1}\nb: &b {<<: *a, y: 2}\nn: {<<: *b}\n",
         R"({"a":{"x":1},"b":{"x":1,"y":2},"n":{"x":1,"y":2}})"},
        {"a quoted << is an ordinary key", "n: {\"<<\": 1}\n", R"({"n":{"<<":1}})"},
        {"an alias of a scalar and of a list", "s: &s v\nl: &l [1, 2]\nt: *s\nu: *l\n",
         R"({"s":"v","l":[1,2],"t":"v","u":[1,2]})"},
        {"leading zeros keep their text", "short-id: 00112233\npassword: 0123456\nzero: 0\n",
         R"({"short-id":"00112233","password":"0123456","zero":0})"},
        {"a sign, octal or hex keeps its text", "a: +7\nb: 0o17\nc: 0x1F\nd: -7\n",
         R"({"a":"+7","b":"0o17","c":"0x1F","d":-7})"},
        {"an integer stays a 64-bit integer", "a: 9007199254740993\nb: -9223372036854775808\n",
         R"({"a":9007199254740993,"b":-9223372036854775808})"},
        {"past 64 bits an integer keeps its text", "a: 92233720368547758080\n", R"({"a":"92233720368547758080"})"},
        {"reals", "a: 1.5\nb: -0.25\nc: 1e3\nd: .5\n", R"({"a":1.5,"b":-0.25,"c":1000.0,"d":0.5})"},
        {"what JSON cannot hold keeps its text", "a: .inf\nb: .nan\n", R"({"a":".inf","b":".nan"})"},
        {"explicit tags decide", "a: !!str 123456\nb: !!int \"42\"\nc: !!float 1\nd: !!bool yes\ne: !!str true\n",
         R"({"a":"123456","b":42,"c":1.0,"d":true,"e":"true"})"},
        {"the non-specific tag is a text", "a: ! 12\n", R"({"a":"12"})"},
        {"quoted scalars are texts", "a: \"12\"\nb: 'true'\nc: \"\"\n", R"({"a":"12","b":"true","c":""})"},
        {"YAML 1.2 booleans and nulls", "a: true\nb: False\nc: ~\nd:\ne: NULL\n",
         R"({"a":true,"b":false,"c":null,"d":null,"e":null})"},
        {"YAML 1.1 booleans stay the words written", "udp: yes\nskip-cert-verify: off\nx: Y\n",
         R"({"udp":"yes","skip-cert-verify":"off","x":"Y"})"},
        {"emoji, CJK and quoted keys", "\"🇭🇰 香港 01\": {name: \"🇯🇵 日本\"}\n'a: b': 1\n",
         R"({"🇭🇰 香港 01":{"name":"🇯🇵 日本"},"a: b":1})"},
        {"a plain key that reads as a number keeps its text", "443: a\n007: b\n", R"({"443":"a","007":"b"})"},
    };
    for (const Case& c : cases) {
        Json read;
        try {
            read = parseYaml(c.yaml);
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.what << ": " << error.what();
            continue;
        }
        EXPECT_EQ(read.dump(), Json::parse(c.json).dump()) << c.what;
    }
}

TEST(StandInYaml, RefusesWhatACoreRefuses) {
    struct Case {
        const char* what;
        std::string yaml;
        const char* message;
    };
    const Case cases[] = {
        {"a merge of a text", "a: &a x\nn: {<<: *a}\n", "map merge requires map or sequence of maps"},
        {"a merge of a list holding a text", "a: &a {x: 1}\nn: {<<: [*a, y]}\n",
         "map merge requires map or sequence of maps"},
        {"an integer tag on a word", "a: !!int abc\n", "cannot decode !!int `abc`"},
        {"a boolean tag on a word", "a: !!bool maybe\n", "cannot decode !!bool `maybe`"},
    };
    for (const Case& c : cases) {
        const std::string failure = failureOf(c.yaml, aliasBudgetFor(c.yaml.size()));
        EXPECT_NE(failure.find(c.message), std::string::npos) << c.what << ": " << failure;
    }
}

// Boolean fields take YAML 1.1's words in any case, as a core does; the tree keeps them as written.
TEST(StandInYaml, BooleanFieldsTakeYaml11WordsInAnyCase) {
    struct Case {
        const char* word;
        bool value;
    };
    const Case cases[] = {{"yes", true}, {"No", false}, {"ON", true},   {"off", false},
                          {"y", true},   {"N", false},  {"tRuE", true}, {"FALSE", false}};
    for (const Case& c : cases) {
        const std::string yaml = std::string("proxies:\n  - {name: n, type: ss, udp: ") + c.word +
                                 "}\nproxy-groups:\n  - {name: g, type: select, hidden: " + c.word +
                                 ", proxies: [n]}\n";
        try {
            const Json data =
                ConfigModel::fromConfig(parseYaml(yaml)).proxiesData([](const std::string&) { return 0; });
            EXPECT_EQ(data["proxies"]["n"]["udp"], c.value) << c.word;
            EXPECT_EQ(data["proxies"]["g"]["hidden"], c.value) << c.word;
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.word << ": " << error.what();
        }
    }
    EXPECT_THROW(ConfigModel::fromConfig(parseYaml("proxies:\n  - {name: n, type: ss, udp: maybe}\n")),
                 std::runtime_error);
}

} // namespace
} // namespace velyn::test
