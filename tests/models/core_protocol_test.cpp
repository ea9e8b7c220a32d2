/*
 * Pins the JSON exchanged with the core: how commands, parameters, replies, events and provider
 * data are written, and how they are read back. Written records are compared as complete texts,
 * which fixes key order and spacing as well as values. Rejected input goes through readFailureOf,
 * which turns a JsonReadError into a kind and a path that can be compared. Replies are followed
 * one step further, from an ActionResult to the Result that toResult makes of it.
 */
#include "models/core_protocol.h"
#include "record_checks.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::ReadFailure;
using Kind = JsonReadError::Kind;

// Reading {} must equal T{}, so a key added to one of these records needs a reading default that
// agrees with the type's own default. A required key would throw here instead of comparing
// unequal.
TEST(CoreProtocol, EmptyObjectsReadAsDefaults) {
    test::expectEmptyObjectReadsDefault<SetupParams>();
    test::expectEmptyObjectReadsDefault<UpdateParams>();
    test::expectEmptyObjectReadsDefault<InitParams>();
    test::expectEmptyObjectReadsDefault<ChangeProxyParams>();
    test::expectEmptyObjectReadsDefault<UpdateGeoDataParams>();
}

TEST(CoreProtocol, CommandsCarryParameterRecordsEncodedTwice) {
    const Action action{ActionMethod::changeProxy,
                        commandData(ChangeProxyParams{QStringLiteral("Proxy"), QStringLiteral("日本 01")}),
                        QStringLiteral("changeProxy#1709600000000000abcdefgh")};
    EXPECT_EQ(toJsonText(action),
              QStringLiteral(
                  R"({"method":"changeProxy","data":"{\"group-name\":\"Proxy\",\"proxy-name\":\"日本 01\"}",)"
                  R"("id":"changeProxy#1709600000000000abcdefgh"})"));
    // The receiving side decodes the text once more to get the record.
    const Json data = parseJson(toJsonText(action));
    // A nested object under "data" would fail here, even though it holds the same keys and values.
    EXPECT_TRUE(data["data"].is_string());
    EXPECT_EQ(parseJson(fromStd(data["data"].get<std::string>())),
              Json::parse(R"({"group-name":"Proxy","proxy-name":"日本 01"})"));
}

TEST(CoreProtocol, UpdateParamsKeyOrder) {
    UpdateParams params;
    // A default-constructed record writes its full set of keys, including the empty text for a
    // controller that is not open and the empty route list.
    EXPECT_EQ(
        toJsonText(params),
        QStringLiteral(R"({"tun":{"enable":false,"device":"Velyn","auto-route":false,"stack":"mixed",)"
                       R"("dns-hijack":["any:53"],"route-address":[]},"mixed-port":7890,"allow-lan":false,)"
                       R"("find-process-mode":"always","mode":"rule","log-level":"error","ipv6":false,)"
                       R"("tcp-concurrent":true,"external-controller":"","unified-delay":true})"));
    params.externalController = ExternalControllerStatus::open;
    // Opening the controller replaces the empty text with a loopback address and port; the enum's
    // own name does not appear in the JSON.
    EXPECT_EQ(toJson(params)["external-controller"], "127.0.0.1:9090");
    EXPECT_EQ(
        toJsonText(SetupParams{{{QStringLiteral("Proxy"), QStringLiteral("a")}}, QStringLiteral("http://t")}),
        QStringLiteral(R"({"selected-map":{"Proxy":"a"},"test-url":"http://t"})"));
    EXPECT_EQ(toJsonText(InitParams{QStringLiteral("/home"), 14}),
              QStringLiteral(R"({"home-dir":"/home","version":14})"));
    EXPECT_EQ(toJsonText(UpdateGeoDataParams{QStringLiteral("MMDB"), QStringLiteral("geoip.metadb")}),
              QStringLiteral(R"({"geo-type":"MMDB","geo-name":"geoip.metadb"})"));
}

TEST(CoreProtocol, ReplyLines) {
    const auto reply = [](const char* json) { return fromJson<ActionResult>(Json::parse(json)); };
    // A missing code and a null code both mean success, so a reply counts as failed just when it
    // says so with -1.
    EXPECT_EQ(reply(R"({"method":"getIsInit","data":true,"id":"x"})").code, ResultType::success);
    EXPECT_EQ(reply(R"({"method":"getIsInit","data":true,"id":"x","code":null})").code, ResultType::success);
    EXPECT_EQ(reply(R"({"method":"getConfig","data":"bad","id":"x","code":-1})").code, ResultType::error);
    // An empty id and a missing id stay distinct: the first reads as an empty string, the second
    // as nullopt.
    EXPECT_EQ(reply(R"({"method":"message","data":{"type":"log"},"id":""})").id, QStringLiteral(""));
    EXPECT_EQ(reply(R"({"method":"message","data":null})").id, std::nullopt);

    // The kind separates a value of the right type but no known meaning (code 1, or a misspelt
    // method) from a value of the wrong type (code "0" as text). The path names the offending key,
    // and is empty when the document itself is not an object.
    const struct {
        const char* json;
        ReadFailure failure;
    } failures[] = {
        {R"({"method":"getIsInit","code":1})", {Kind::UnknownName, "code"}},
        {R"({"method":"getIsInit","code":"0"})", {Kind::WrongType, "code"}},
        {R"({"method":"getIsInt","id":""})", {Kind::UnknownName, "method"}},
        {R"({"data":1,"id":"x"})", {Kind::MissingRequired, "method"}},
        {R"({"method":"getIsInit","id":5})", {Kind::WrongType, "id"}},
        {R"(["method"])", {Kind::WrongType, ""}},
    };
    for (const auto& c : failures)
        EXPECT_EQ(test::readFailureOf<ActionResult>(c.json), c.failure) << c.json;

    const ActionResult result{ActionMethod::getProxies, Json::parse(R"({"a":[1,2]})"), QStringLiteral("id"),
                              ResultType::error};
    // Unlike an action's data, a reply's data is written as nested JSON and not as encoded text.
    EXPECT_EQ(toJsonText(result),
              QStringLiteral(R"({"method":"getProxies","data":{"a":[1,2]},"id":"id","code":-1})"));
    test::expectRoundTrip(result);
}

TEST(CoreProtocol, ReplyToResult) {
    const auto result = [](const char* json) { return fromJson<ActionResult>(Json::parse(json)).toResult(); };
    EXPECT_EQ(result(R"({"method":"getConfig","data":{"a":1}})"),
              Result<Json>::success(Json::parse(R"({"a":1})")));
    // An error takes its message from the data. With no data the message is the JSON text null, a
    // string is used without its quotes, and an object becomes its compact JSON text.
    EXPECT_EQ(result(R"({"method":"getConfig","code":-1})"), Result<Json>::error(QStringLiteral("null")));
    EXPECT_EQ(result(R"({"method":"getConfig","data":"no such file","code":-1})"),
              Result<Json>::error(QStringLiteral("no such file")));
    EXPECT_EQ(result(R"({"method":"getConfig","data":{"e":1},"code":-1})").message,
              QStringLiteral(R"({"e":1})"));
}

TEST(CoreProtocol, Events) {
    EXPECT_EQ(fromJson<CoreEvent>(Json::parse(R"({"type":"loaded","data":"provider-a"})")),
              (CoreEvent{CoreEventType::loaded, Json("provider-a")}));
    // Event type names are matched by case, so "Loaded" is as unknown as a misspelt name.
    EXPECT_EQ(test::readFailureOf<CoreEvent>(R"({"type":"Loaded","data":"x"})"),
              (ReadFailure{Kind::UnknownName, "type"}));
    EXPECT_EQ(test::readFailureOf<CoreEvent>(R"({"data":"x"})"),
              (ReadFailure{Kind::MissingRequired, "type"}));
    test::expectRoundTrip(
        CoreEvent{CoreEventType::delay, Json::parse(R"({"name":"n","url":"u","value":12})")});
}

TEST(CoreProtocol, Delays) {
    const auto delay = [](const char* json) { return fromJson<Delay>(Json::parse(json)); };
    // Fractions are cut off, not rounded: 12.9 gives 12. A missing value gives nullopt, while -1
    // is kept as a number of its own.
    EXPECT_EQ(delay(R"({"name":"n","url":"u","value":12.9})").value, 12);
    EXPECT_EQ(delay(R"({"name":"n","url":"u"})").value, std::nullopt);
    EXPECT_EQ(delay(R"({"name":"n","url":"u","value":-1})").value, -1);
    EXPECT_EQ(test::readFailureOf<Delay>(R"({"name":"n"})"), (ReadFailure{Kind::MissingRequired, "url"}));
    // An absent value is written as an explicit null, so the key is present in the output either
    // way.
    EXPECT_EQ(toJsonText(Delay{QStringLiteral("n"), QStringLiteral("u"), std::nullopt}),
              QStringLiteral(R"({"name":"n","url":"u","value":null})"));
}

TEST(CoreProtocol, ProxiesData) {
    const auto data = fromJson<ProxiesData>(Json::parse(
        R"({"proxies":{"b":{"type":"Selector","all":["a"]},"a":{"type":"Shadowsocks"}},"all":["b","a"]})"));
    // The input lists "b" before "a" on purpose: a map sorted by key would return a, b and fail
    // here.
    EXPECT_EQ(data.proxies.keys(), (QList<QString>{"b", "a"}));
    EXPECT_EQ(data.all, (QList<QString>{"b", "a"}));
    test::expectRoundTrip(data);
    EXPECT_EQ(test::readFailureOf<ProxiesData>(R"({"proxies":[],"all":[]})"),
              (ReadFailure{Kind::WrongType, "proxies"}));
    // List indexes in paths count from zero, so the number 1 after "a" is reported as all[1].
    EXPECT_EQ(test::readFailureOf<ProxiesData>(R"({"proxies":{},"all":["a",1]})"),
              (ReadFailure{Kind::WrongType, "all[1]"}));
    EXPECT_EQ(test::readFailureOf<ProxiesData>(R"({"proxies":{}})"),
              (ReadFailure{Kind::MissingRequired, "all"}));
}

TEST(CoreProtocol, ExternalProvidersReadCoreCountersAndWriteTheirOwn) {
    // The core's counters arrive with capitalised keys such as "Upload" and are written back in
    // lower case, with the missing ones filled in as 0. The total is 2^53 + 1, which a double
    // cannot hold; passing through one would end in 992 instead of 993.
    const auto provider = fromJson<ExternalProvider>(Json::parse(
        R"({"name":"p","type":"Proxy","path":null,"count":3.7,"subscription-info":{"Upload":1,"Total":9007199254740993},)"
        R"("vehicle-type":"HTTP","update-at":"2024-03-05T09:07:02.5+08:00"})"));
    EXPECT_EQ(provider.count, 3);
    // ASSERT ends the test here, because the next check dereferences the optional.
    ASSERT_TRUE(provider.subscriptionInfo);
    EXPECT_EQ(*provider.subscriptionInfo, (SubscriptionInfo{1, 0, 9007199254740993, 0}));
    // The timestamp keeps its +08:00 offset instead of being converted to UTC, and its fraction is
    // written with three digits, .5 becoming .500.
    EXPECT_EQ(
        toJsonText(provider),
        QStringLiteral(R"({"name":"p","type":"Proxy","path":null,"count":3,)"
                       R"("subscription-info":{"upload":1,"download":0,"total":9007199254740993,"expire":0},)"
                       R"("vehicle-type":"HTTP","update-at":"2024-03-05T09:07:02.500+08:00"})"));

    // Null means no information at all, whereas an object with a single counter yields a record
    // whose other counters are 0.
    EXPECT_EQ(subscriptionInfoFormCore(Json(nullptr)), std::nullopt);
    EXPECT_EQ(subscriptionInfoFormCore(Json::parse(R"({"Upload":1})")), (SubscriptionInfo{1, 0, 0, 0}));
    EXPECT_EQ(
        test::readFailureOf<ExternalProvider>(
            R"({"name":"p","type":"t","count":1,"subscription-info":[],"vehicle-type":"v","update-at":"2024-01-01T00:00:00Z"})"),
        (ReadFailure{Kind::WrongType, "subscription-info"}));
    EXPECT_EQ(test::readFailureOf<ExternalProvider>(
                  R"({"name":"p","type":"t","count":1,"vehicle-type":"v","update-at":"soon"})"),
              (ReadFailure{Kind::WrongType, "update-at"}));
    // Two things are wrong with this input, a missing count and an unreadable date; the missing
    // count is the one reported.
    EXPECT_EQ(test::readFailureOf<ExternalProvider>(
                  R"({"name":"p","type":"t","vehicle-type":"v","update-at":"x"})"),
              (ReadFailure{Kind::MissingRequired, "count"}));
}

TEST(CoreProtocol, LargeIdentifiersInFreeDataStayExact) {
    const ActionResult result{ActionMethod::getConfig, Json::parse(R"({"id":7421806616956936193})"),
                              QStringLiteral("x"), ResultType::success};
    // The number is odd and far above 2^53, where doubles lie 1024 apart, so a detour through
    // floating point while writing or reading would change it.
    const auto read = fromJsonText<ActionResult>(toJsonText(result));
    EXPECT_EQ(read.data["id"].get<qint64>(), 7421806616956936193);
}

} // namespace
} // namespace velyn
