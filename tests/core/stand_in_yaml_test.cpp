// The stand-in core's YAML reading: what aliases may repeat is bounded, and a document whose aliases
// repeat one another exponentially is refused at the alias that crosses the bound.

#include "yaml_json.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace velyn::test {
namespace {

using fakecore::aliasBudgetFor;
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

} // namespace
} // namespace velyn::test
