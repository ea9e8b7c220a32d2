/*
 * Checks how a user's override script is run over a configuration: its main function receives the
 * configuration, and what it returns becomes the new one. Most tests go through evaluate or
 * failure, which wrap handleEvaluate for a script that should succeed or fail; others look
 * directly at the script text, the escaped JSON and the time limit's message. Failures are told
 * apart by kind: an error in the script, a result that is not an object, or a script stopped at
 * its time limit.
 */
#include "config_build/script_evaluator.h"

#include "support/async.h"


#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace velyn {
namespace {

using namespace std::chrono_literals;

const QString kIdentity = "function main(config) { return config; }";

// Each call has its own evaluator with the default time limit. The temporary lives until the end
// of the full expression, so the await has to stay in the same statement as the call; a task kept
// for a later statement would outlive its evaluator.
Json evaluate(const QString& script, const Json& config) {
    return test::await(ScriptEvaluator().handleEvaluate(script, config));
}

// Hands the caught error back by value so that a test can check its kind and text. Other exception
// types are not caught and fail the test as they are.
ScriptEvaluationError failure(const QString& script, const Json& config = Json::object()) {
    try {
        evaluate(script, config);
    } catch (const ScriptEvaluationError& error) {
        return error;
    }
    // Reached when the script gave a result. ADD_FAILURE marks the test as failed and goes on,
    // which is needed because FAIL cannot be used in a function that returns a value; the error
    // returned next only lets the caller finish.
    ADD_FAILURE() << "no failure for " << script.toStdString();
    return ScriptEvaluationError(ScriptEvaluationError::Kind::Script, {});
}

TEST(HandleEvaluate, IdentityAddsEmptyProxyProvidersAtTheEnd) {
    const Json config = Json::parse(R"({"mode":"rule","proxies":[{"name":"a"}]})");
    EXPECT_EQ(evaluate(kIdentity, config),
              Json::parse(R"({"mode":"rule","proxies":[{"name":"a"}],"proxy-providers":{}})"));
}

// A script that returns undefined or null leaves the configuration as it was before the script, so
// the edit to mode in the first script is lost. The null "proxy-providers" still becomes an empty
// map.
TEST(HandleEvaluate, NoResultGivesTheInputWithTheAddedEntry) {
    const Json config = {{"mode", "rule"}, {"proxy-providers", nullptr}};
    const Json expected = Json::parse(R"({"mode":"rule","proxy-providers":{}})");
    for (const QString& script : {QString("function main(config) { config.mode = 'global'; }"),
                                  QString("function main(config) { return null; }")}) {
        EXPECT_EQ(evaluate(script, config), expected) << script.toStdString();
    }
}

TEST(HandleEvaluate, ScriptFailuresCarryTheEngineText) {
    // The expected text is "ERROR: ", the message, a blank, a line break and then the stack; the
    // blank before the line break is part of the format.
    const ScriptEvaluationError thrown = failure("function main(config) { throw new Error('no groups'); }");
    EXPECT_EQ(thrown.kind(), ScriptEvaluationError::Kind::Script);
    EXPECT_TRUE(thrown.text().startsWith("ERROR: no groups \n  at ")) << thrown.what();
    EXPECT_TRUE(thrown.text().contains("main")) << "the stack names the function: " << thrown.what();

    // The closing brace of main is missing, so the script never starts. Only the prefix is checked
    // because the rest is the engine's wording.
    const ScriptEvaluationError syntax = failure("function main(config) { return config;");
    EXPECT_EQ(syntax.kind(), ScriptEvaluationError::Kind::Script);
    EXPECT_TRUE(syntax.text().startsWith("ERROR: ")) << syntax.what();

    // A thrown value that is not an Error has its text used as the message, and the stack part
    // still follows.
    EXPECT_TRUE(
        failure("function main() { throw 'plain text'; }").text().startsWith("ERROR: plain text \n  at "));
    EXPECT_TRUE(failure("function helper() {}").text().startsWith("ERROR: Can't find variable: main"))
        << failure("function helper() {}").what();
}

// The message has to name what came back. A Date is an object inside the script, but its JSON form
// is a string, hence the different word expected for it.
TEST(HandleEvaluate, ResultsThatAreNotObjectsAreTypeErrors) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"return 'text';", "a text"},
        {"return 42;", "a number"},
        {"return true;", "a boolean"},
        {"return [config];", "an array"},
        {"return main;", "a function"},
        {"return new Date(0);", "string"},
        {"return Promise.resolve(config);", "a promise"},
    };
    for (const auto& [body, kind] : cases) {
        const ScriptEvaluationError error = failure("function main(config) { " + body + " }", {{"a", 1}});
        EXPECT_EQ(error.kind(), ScriptEvaluationError::Kind::ResultType) << body.toStdString();
        EXPECT_TRUE(error.text().contains(kind)) << body.toStdString() << ": " << error.what();
    }
    // An async main returns a promise even though its body returns the configuration, so it is
    // refused like the explicit promise above.
    EXPECT_EQ(failure("async function main(config) { return config; }").kind(),
              ScriptEvaluationError::Kind::ResultType);
}

TEST(HandleEvaluate, ScriptEditsNestedGroupsAndKeepsKeyOrder) {
    const Json config = Json::parse(R"({
        "mixed-port": 7890,
        "proxies": [{"name": "香港 01", "type": "ss"}, {"name": "🇯🇵 東京", "type": "vmess"}],
        "proxy-groups": [{"name": "Proxy", "type": "select", "proxies": ["香港 01"]}],
        "rules": ["MATCH,Proxy"]
    })");
    // The new group copies the proxies after the push, so both groups are expected to hold the two
    // names. The names include emoji and CJK characters, which have to survive the way into the
    // script and back.
    const QString script = R"(
        function main(config) {
            const group = config["proxy-groups"].find(g => g.name === "Proxy");
            group.proxies.push("🇯🇵 東京");
            config["proxy-groups"].push({ name: "自动", type: "url-test", proxies: group.proxies.slice() });
            config.rules.unshift("DOMAIN-SUFFIX,example.com,自动");
            return config;
        })";
    EXPECT_EQ(evaluate(script, config), Json::parse(R"({
        "mixed-port": 7890,
        "proxies": [{"name": "香港 01", "type": "ss"}, {"name": "🇯🇵 東京", "type": "vmess"}],
        "proxy-groups": [{"name": "Proxy", "type": "select", "proxies": ["香港 01", "🇯🇵 東京"]},
                         {"name": "自动", "type": "url-test", "proxies": ["香港 01", "🇯🇵 東京"]}],
        "rules": ["DOMAIN-SUFFIX,example.com,自动", "MATCH,Proxy"],
        "proxy-providers": {}
    })"));
}

TEST(HandleEvaluate, ConfigurationContentCannotChangeTheScript) {
    // Each text tries to leave the string, the call or the script line it is placed in.
    const Json config = {
        {"a\"); globalThis.pwned = 1; (\"", "\"}); main = () => ({pwned: true}); ({\""},
        {"line\u2028separator", "para\u2029graph\nline\rfeed"},
        {"comment", "*/ // <!-- --> </script>"},
        {"backslash", "\\\"\\u0022\\"},
        {"nul", std::string("a\0b", 3)},
        {"names", Json::array({"🇭🇰 香港", "Ελλάδα", "𝒳"})},
        {"proxy-providers", Json::object()},
    };
    // If a text in the configuration ran as code and set the global, pwned would come back true;
    // if it replaced main, the other keys would be gone. Comparing the whole result covers both.
    const QString script =
        "function main(config) { config.pwned = typeof pwned !== 'undefined'; return config; }";
    Json expected = config;
    expected["pwned"] = false;
    EXPECT_EQ(evaluate(script, config), expected);

    const std::string json = scriptSafeJson(config);
    // Plain ASCII without control characters leaves nothing that could end a line or depend on an
    // encoding. The two comparisons work whether char is signed or not: a byte above 0x7F is
    // either negative or too large. The cast makes the message show it as a positive number.
    for (char c : json)
        ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(static_cast<unsigned char>(c));
    EXPECT_EQ(Json::parse(json), config);
    // The two Unicode line separators have to appear as escapes, since JavaScript can treat the
    // raw characters as line ends.
    EXPECT_NE(json.find("line\\u2028separator"), std::string::npos);
    EXPECT_NE(json.find("para\\u2029graph"), std::string::npos);
}

TEST(HandleEvaluate, ScriptSafeJsonEscapesEverythingOutsidePrintableAscii) {
    EXPECT_EQ(scriptSafeJson({{"k\x7f", "\x01 é 𝒳 bad\xff"}, {"n", {1, -2, 1.5, nullptr, true}}}),
              R"({"k\u007f":"\u0001 \u00e9 \ud835\udcb3 bad\ufffd","n":[1,-2,1.5,null,true]})");
}

// The line break before the call matters: a script that ends in a // comment would otherwise
// swallow the call of main.
TEST(HandleEvaluate, ScriptTextIsFormedAroundTheCallOfMain) {
    EXPECT_EQ(overrideScriptText("function main(c) { return c; }", {{"a", "é"}}),
              QString("      function main(c) { return c; }\n      main({\"a\":\"\\u00e9\"})\n    "));
}

TEST(HandleEvaluate, EveryEvaluationStartsWithAFreshContext) {
    // The result is ignored; this run is only there to leave a global and a property on
    // Object.prototype behind, which the next run must not see.
    evaluate("globalThis.leftOver = 1; Object.prototype.polluted = 1; function main(c) { return c; }", {});
    EXPECT_EQ(
        evaluate("function main(c) { return { left: typeof leftOver, polluted: typeof ({}).polluted }; }",
                 {}),
        Json::parse(R"({"left":"undefined","polluted":"undefined"})"));
}

TEST(HandleEvaluate, TheTimeLimitIsTenSecondsUnlessShortenedAndItsTextSaysTheSeconds) {
    EXPECT_EQ(ScriptEvaluator().timeLimit(), 10s);
    const QString start = "ERROR: the override script was stopped: it ran past its time limit of ";
    // Seconds are written without trailing zeros, so 1500 ms gives "1.5 s" and 10 s gives "10 s",
    // and longer limits are not turned into minutes.
    const std::vector<std::pair<std::chrono::milliseconds, QString>> cases = {
        {10s, "10 s"}, {200ms, "0.2 s"}, {1500ms, "1.5 s"}, {90s, "90 s"}};
    for (const auto& [limit, seconds] : cases)
        EXPECT_EQ(timeLimitText(limit), start + seconds) << limit.count();
}

// Each script ends within the shortened limit, with its result, its own error or the limit's: a script that
// never returns is stopped however it spends its time, and the evaluation after it runs as usual.
TEST(HandleEvaluate, EveryScriptEndsWithinTheTimeLimit) {
    // Far below the default limit: the text of the error tells which limit stopped a script.
    constexpr std::chrono::milliseconds kLimit = 200ms;
    // One evaluator serves all the cases, so anything a stopped script left behind would show in
    // the runs after it.
    ScriptEvaluator evaluator;
    evaluator.setTimeLimit(kLimit);
    const QString stopped = timeLimitText(kLimit);
    struct Case {
        const char* what;
        QString body;       // of main(config)
        QString errorStart; // empty when the script gives its configuration
    };
    // The last three cases loop outside the body of main: when the result is turned into JSON,
    // when the error's message is read and when the result is tested for being a promise. The
    // limit has to cover those steps as well.
    const std::vector<Case> cases = {
        {"returns at once", "config.mode = 'global'; return config;", {}},
        {"throws", "throw new Error('no groups');", "ERROR: no groups \n  at "},
        {"loops for ever", "for (;;) {}", stopped},
        {"catches whatever stops it and loops again", "for (;;) { try { for (;;) {} } catch (e) {} }",
         stopped},
        {"keeps allocating",
         "const kept = []; for (;;) kept.push({ n: kept.length, name: 'node ' + kept.length });", stopped},
        {"loops in the toJSON of its result", "return { toJSON() { for (;;) {} } };", stopped},
        {"throws an error whose message loops", "throw { get message() { for (;;) {} } };", stopped},
        {"loops in the instance test of Promise",
         "Object.defineProperty(Promise, Symbol.hasInstance, { value() { for (;;) {} } }); return config;",
         stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<Json> result;
        std::optional<ScriptEvaluationError> error;
        try {
            // The guard only keeps a script that is never stopped from hanging the run.
            result = test::finishedWith(
                evaluator.handleEvaluate("function main(config) { " + c.body + " }", {{"mode", "rule"}}));
            // An empty result means the guard gave up waiting. The assertion leaves the whole
            // test, so the cases after it are not run on an evaluator that may still be busy.
            ASSERT_TRUE(result.has_value()) << "the script was not stopped";
        } catch (const ScriptEvaluationError& failure) {
            error = failure;
        }

        // The empty start has to be handled first, because every text starts with an empty one and
        // the prefix check would accept any error. A stopped script is compared with the full
        // text, a script's own error only by its beginning, since the stack follows.
        if (c.errorStart.isEmpty()) {
            ASSERT_FALSE(error.has_value()) << error->what();
            EXPECT_EQ(*result, Json::parse(R"({"mode":"global","proxy-providers":{}})"));
        } else if (c.errorStart == stopped) {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind(), ScriptEvaluationError::Kind::TimeLimit);
            EXPECT_EQ(error->text(), stopped);
        } else {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind(), ScriptEvaluationError::Kind::Script);
            EXPECT_TRUE(error->text().startsWith(c.errorStart)) << error->what();
        }
        // An ordinary script has to work on the same evaluator after each case, whether the case
        // ended normally, threw or was stopped.
        EXPECT_EQ(test::await(evaluator.handleEvaluate(kIdentity, {{"mode", "rule"}})),
                  Json::parse(R"({"mode":"rule","proxy-providers":{}})"));
    }
}

} // namespace
} // namespace velyn
