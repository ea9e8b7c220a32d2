/*
 * Feeds malformed, oversized and deeply nested documents to the record readers. A shared list of
 * documents is run against a list of record types by templates that accept a normal read or a
 * JsonReadError, and the safe readers are then held to not throwing at all. Two further tests pin
 * what happens to numbers outside the integer range and to broken UTF-8.
 */
#include "models/config.h"
#include "models/core_protocol.h"
#include "models/log.h"
#include "models/profile.h"
#include "models/proxy_group.h"
#include "models/tracker_info.h"
#include "record_checks.h"

#include <gtest/gtest.h>

// Whatever arrives from the core, the stores or a download: the readers either read it or fail with the
// reader error; nothing else escapes and nothing crashes.

namespace velyn {
namespace {

template <typename T> void expectReadsOrFailsCleanly(const std::string& text) {
    try {
        // Parsing sits inside the try as well, since many of the documents are not valid JSON and
        // fail before a reader sees them.
        fromJson<T>(parseJson(std::string_view(text)));
    } catch (const JsonReadError&) {
    } catch (...) {
        // The text is cut to 80 characters because some documents run to hundreds of thousands.
        ADD_FAILURE() << T::recordName << " let another error escape for " << text.substr(0, 80);
    }
}

template <typename... T> void expectAllReadOrFailCleanly(const std::string& text) {
    (expectReadsOrFailsCleanly<T>(text), ...);
}

std::vector<std::string> hostileDocuments() {
    // Nesting this deep would exhaust the stack if parsing, copying or destroying a value used one
    // call per level.
    const std::string deepArray = std::string(200'000, '[') + std::string(200'000, ']');
    std::string deepObject;
    for (int i = 0; i < 50'000; ++i)
        deepObject += "{\"a\":";
    deepObject += "1" + std::string(50'000, '}');
    return {
        deepArray,
        deepObject,
        R"({"method":"getConfig","data":)" + deepArray + "}",
        R"({"type":"log","data":)" + deepObject + "}",
        R"({"proxies":{"a":)" + deepArray + R"(},"all":["a"]})",
        R"({"name":"g","type":"select","expected-status":)" + deepArray + "}",
        R"({"proxy-groups":[{"name":"g","type":"select","expected-status":)" + deepArray + "}]}",
        R"({"id":1e308,"autoUpdateDuration":-1e308,"mixed-port":1e19,"count":18446744073709551615})",
        R"({"currentProfileId":18446744073709551616,"value":1e400})",
        R"({"upload":-9223372036854775809,"uid":1e999})",
        "{\"name\":\"\xff\xfe\",\"LogLevel\":\"\xc3\x28\"}",
        "\xef\xbb\xbf{}",
        R"({"name":"a\u0000b","type":"\ud800"})",
        R"([null, true, "x", 1.5])",
        "",
        "{",
        R"({"patchClashConfig":{"tun":{"dns-hijack":[[[[[[]]]]]]},"dns":{"nameserver-policy":{"a":{"b":{}}}}}})",
        R"({"themeProps":{"primaryColors":[1e300,-1e300,NaN]}})",
        R"({"hotKeyActions":[{"action":"start","modifiers":[["meta"]]}]})",
    };
}

TEST(HostileInput, ReadersFailCleanly) {
    for (const auto& document : hostileDocuments()) {
        // Documents are not matched to types: a reader must also cope with input shaped for
        // another record.
        expectAllReadOrFailCleanly<ActionResult, CoreEvent, Delay, ProxiesData, ExternalProvider, Config,
                                   ClashConfig, ProxyGroup, Profile, SubscriptionInfo, TrackerInfo, Group,
                                   Log>(document);
        EXPECT_NO_THROW(Tun::safeFormJson(Json::object()));
        try {
            // A parse failure jumps to the catch below, so the safe readers run just for documents
            // that parse.
            const Json json = parseJson(std::string_view(document));
            EXPECT_NO_THROW(Dns::safeDnsFromJson(json));
            if (json.is_object()) {
                EXPECT_NO_THROW(ThemeProps::safeFromJson(json));
            }
            EXPECT_NO_THROW(dashboardWidgetsSafeFormJson(json));
        } catch (const JsonReadError&) {
        }
    }
}

TEST(HostileInput, HugeNumbersNeverWrap) {
    // 1e308 is far beyond the 64-bit maximum of about 9.22e18, and the path shows that id was
    // refused, not the valid duration beside it.
    const auto failure = test::readFailureOf<Profile>(R"({"id":1e308,"autoUpdateDuration":1})");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, "id");
    // This is 2^64 - 1, which would turn into -1 if it were simply narrowed to a signed integer.
    EXPECT_TRUE(test::readFailureOf<ClashConfig>(R"({"mixed-port":18446744073709551615})"));
    EXPECT_TRUE(test::readFailureOf<Config>(R"({"currentProfileId":-9.3e18})"));
}

TEST(HostileInput, BrokenTextsAreKeptReadable) {
    // Readers decode UTF-8 leniently (a broken sequence becomes a replacement character) and writers
    // never fail on it.
    Json reply = Json::object();
    // The byte is assigned directly, so it reaches the reader without passing through a parser
    // that might reject it.
    reply["name"] = std::string("n\xff");
    reply["url"] = "u";
    const Delay delay = fromJson<Delay>(reply);
    EXPECT_EQ(delay.name, QStringLiteral("n\uFFFD"));
    EXPECT_NO_THROW(toJsonText(delay));
}

} // namespace
} // namespace velyn
