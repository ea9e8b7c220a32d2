/*
 * Pins how the core's configuration record and its nested parts are read from JSON, filled with
 * defaults and written back. Reading follows two policies that the tests keep apart: some bad
 * content falls back to defaults, while other bad input raises a read error carrying a kind and a
 * path. The remaining tests fix the written key order, the shape of the defaults, and how a stored
 * tunnel setting is turned into the one put to use.
 */
#include "models/clash_config.h"
#include "record_checks.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

using test::ReadFailure;
using Kind = JsonReadError::Kind;

ClashConfig read(const char* json) {
    return fromJson<ClashConfig>(Json::parse(json));
}

TEST(ClashConfig, EmptyObjectsReadAsDefaultsAndRoundTrip) {
    test::expectEmptyObjectReadsDefault<ClashConfig>();
    test::expectEmptyObjectReadsDefault<Tun>();
    test::expectEmptyObjectReadsDefault<Dns>();
    test::expectEmptyObjectReadsDefault<FallbackFilter>();
    test::expectEmptyObjectReadsDefault<GeoXUrl>();
    test::expectRoundTrip(ClashConfig{});

    // Changes fields of different kinds (optional text, map, list, nested records, enums), so the
    // second round trip covers more than defaults.
    ClashConfig config;
    config.globalUa = QStringLiteral("ua");
    // The keys go in out of alphabetical order, so insertion order and sorted order are not the
    // same here.
    config.hosts.insert(QStringLiteral("b.lan"), QStringLiteral("10.0.0.2"));
    config.hosts.insert(QStringLiteral("a.lan"), QStringLiteral("10.0.0.1"));
    config.rule = {QStringLiteral("MATCH,DIRECT")};
    // The interval is 2^53 + 1, the first whole number a double cannot hold; passing through a
    // double would turn it into 9007199254740992. The expected status mixes a number and a text
    // because that field holds free JSON.
    config.proxyGroups = {ProxyGroup{.name = QStringLiteral("g"),
                                     .type = GroupType::URLTest,
                                     .proxies = QList<QString>{QStringLiteral("a")},
                                     .interval = 9007199254740993,
                                     .expectedStatus = Json::parse(R"([200, "204"])")}};
    config.tun.enable = true;
    config.externalController = ExternalControllerStatus::open;
    config.dns.enhancedMode = DnsMode::redirHost;
    test::expectRoundTrip(config);
    EXPECT_EQ(fromJsonText<ClashConfig>(toJsonText(config)).proxyGroups[0].interval, 9007199254740993);
}

TEST(ClashConfig, KeyOrder) {
    EXPECT_EQ(
        test::keysOf(toJson(ClashConfig{})),
        QStringLiteral("mixed-port,socks-port,port,redir-port,tproxy-port,mode,allow-lan,log-level,ipv6,"
                       "find-process-mode,keep-alive-interval,unified-delay,tcp-concurrent,tun,dns,geox-url,"
                       "geodata-loader,proxy-groups,rule,global-ua,external-controller,hosts"));
    // An unset optional is still written, as null, so the key list above stays complete for a
    // default record.
    EXPECT_EQ(toJson(ClashConfig{})["global-ua"], Json(nullptr));
    EXPECT_EQ(test::keysOf(toJson(Dns{})),
              QStringLiteral(
                  "enable,listen,prefer-h3,use-hosts,use-system-hosts,respect-rules,ipv6,default-nameserver,"
                  "enhanced-mode,fake-ip-range,fake-ip-filter,nameserver-policy,nameserver,fallback,"
                  "proxy-server-nameserver,fallback-filter"));
}

TEST(ClashConfig, DefaultsHaveTheirStatedShapes) {
    const Dns dns;
    EXPECT_EQ(dns.defaultNameserver.size(), 1);
    EXPECT_EQ(dns.fakeIpFilter.size(), 2);
    EXPECT_EQ(dns.fakeIpFilter[0], QStringLiteral("*.lan"));
    // The entries at positions 1 and 2 are indexed below, so a wrong size has to end the test
    // here.
    ASSERT_EQ(dns.nameserverPolicy.size(), 3);
    EXPECT_TRUE(dns.nameserverPolicy.keys()[1].startsWith(QStringLiteral("+.")));
    EXPECT_EQ(dns.nameserverPolicy.entries()[1].second, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(dns.nameserverPolicy.entries()[2].first, QStringLiteral("geosite:cn"));
    // The policy's last entry, the proxy server list and the main list share the same first
    // server; changing one default alone breaks this line or the next.
    EXPECT_EQ(dns.nameserverPolicy.entries()[2].second, dns.nameserver[0]);
    EXPECT_EQ(dns.proxyServerNameserver, QList<QString>{dns.nameserver[0]});
    EXPECT_EQ(dns.fallback.size(), 2);
    for (const auto& server : dns.fallback)
        EXPECT_TRUE(server.startsWith(QStringLiteral("tls://")));
    EXPECT_EQ(FallbackFilter{}.domain.size(), 3);
    const GeoXUrl urls;
    EXPECT_TRUE(urls.mmdb.endsWith(QStringLiteral("/geoip.metadb")));
    EXPECT_TRUE(urls.asn.endsWith(QStringLiteral("/GeoLite2-ASN.mmdb")));
    EXPECT_TRUE(urls.geoip.endsWith(QStringLiteral("/geoip.dat")));
    EXPECT_TRUE(urls.geosite.endsWith(QStringLiteral("/geosite.dat")));
}

TEST(ClashConfig, ReaderEdgeCases) {
    // An unknown name is tolerated for this key and reads as always, whereas an unknown mode fails
    // in the table below. A value that is not a text still fails for this key too.
    EXPECT_EQ(read(R"({"find-process-mode":"sometimes"})").findProcessMode, FindProcessMode::always);
    EXPECT_EQ(read(R"({"find-process-mode":"off"})").findProcessMode, FindProcessMode::off);
    // Ports are truncated, not rounded: 7890.9 gives 7890.
    EXPECT_EQ(read(R"({"mixed-port":7890.9})").mixedPort, 7890);
    EXPECT_EQ(read(R"({"external-controller":""})").externalController, ExternalControllerStatus::close);
    EXPECT_EQ(read(R"({"external-controller":"127.0.0.1:9090"})").externalController,
              ExternalControllerStatus::open);
    EXPECT_EQ(read(R"({"global-ua":null})").globalUa, std::nullopt);
    EXPECT_EQ(read(R"({"tun":null,"dns":null,"geox-url":null})"), ClashConfig{});

    // A part that does not read falls back as a whole; the rest of the settings read normally.
    const auto config = read(R"({"tun":{"enable":"yes","device":"utun9"},"mixed-port":7891})");
    // The unreadable enable value discards the readable device name as well, so no half-read
    // tunnel setting appears.
    EXPECT_EQ(config.tun, Tun{});
    EXPECT_EQ(config.mixedPort, 7891);
    // The fallback also covers faults deeper inside the part: the number under nameserver-policy
    // costs the valid ipv6 setting too.
    EXPECT_EQ(read(R"({"dns":{"ipv6":true,"nameserver-policy":{"a":1}}})").dns, Dns{});
    EXPECT_EQ(read(R"({"geox-url":{"mmdb":5}})").geoXUrl, GeoXUrl{});
    EXPECT_EQ(read(R"({"geox-url":{"mmdb":"https://m/geoip.metadb"}})").geoXUrl.mmdb,
              QStringLiteral("https://m/geoip.metadb"));

    // Failures that reach the caller. Paths join keys with dots and give list positions in
    // brackets, as in proxy-groups[0].name. The tun and dns rows mark the limit of the fallback: a
    // part that is an object with bad content becomes the default, but a part that is not an
    // object at all is an error.
    const struct {
        const char* json;
        ReadFailure failure;
    } failures[] = {
        {R"({"mode":"Rule"})", {Kind::UnknownName, "mode"}},
        {R"({"mixed-port":"7890"})", {Kind::WrongType, "mixed-port"}},
        {R"({"external-controller":"0.0.0.0:9090"})", {Kind::UnknownName, "external-controller"}},
        {R"({"find-process-mode":1})", {Kind::WrongType, "find-process-mode"}},
        {R"({"tun":[]})", {Kind::WrongType, "tun"}},
        {R"({"dns":"x"})", {Kind::WrongType, "dns"}},
        {R"({"rule":[1]})", {Kind::WrongType, "rule[0]"}},
        {R"({"hosts":{"a":1}})", {Kind::WrongType, "hosts.a"}},
        {R"({"proxy-groups":[{"type":"select"}]})", {Kind::MissingRequired, "proxy-groups[0].name"}},
        {R"({"proxy-groups":[{"name":"g","type":"URL-TEST"}]})", {Kind::UnknownName, "proxy-groups[0].type"}},
    };
    for (const auto& c : failures)
        EXPECT_EQ(test::readFailureOf<ClashConfig>(c.json), c.failure) << c.json;
}

TEST(ClashConfig, SafeReadersNeverFail) {
    EXPECT_EQ(Tun::safeFormJson(Json(nullptr)), Tun{});
    // Called directly, this reader turns an array into the default, although the same array under
    // the tun key of a whole configuration fails.
    EXPECT_EQ(Tun::safeFormJson(Json::parse("[1]")), Tun{});
    EXPECT_EQ(Tun::safeFormJson(Json::parse(R"({"stack":"gvisor"})")).stack, TunStack::gvisor);
    EXPECT_EQ(GeoXUrl::safeFormJson(Json::parse(R"({"asn":null})")), GeoXUrl{});
    EXPECT_EQ(Dns::safeDnsFromJson(Json(nullptr)), Dns{});
    EXPECT_EQ(Dns::safeDnsFromJson(Json::parse(R"({"fallback-filter":{"geoip":1}})")), Dns{});
    EXPECT_EQ(Dns::safeDnsFromJson(Json::parse(R"({"listen":"127.0.0.1:53"})")).listen,
              QStringLiteral("127.0.0.1:53"));
}

TEST(ClashConfig, ProxyGroups) {
    // The JSON key expected-filter fills the member excludeFilter, and writing uses that same key
    // again. Correcting either name alone would break documents already stored. The timeout loses
    // its fraction, and the expected status stays the JSON value it was.
    const auto group = fromJson<ProxyGroup>(Json::parse(
        R"({"name":"g","type":"url-test","expected-filter":"HK","timeout":5000.5,"expected-status":"200/302"})"));
    EXPECT_EQ(group.type, GroupType::URLTest);
    EXPECT_EQ(group.excludeFilter, QStringLiteral("HK"));
    EXPECT_EQ(group.timeout, 5000);
    EXPECT_EQ(group.expectedStatus, Json("200/302"));
    const Json written = toJson(group);
    EXPECT_EQ(written["expected-filter"], "HK");
    EXPECT_EQ(written["type"], "url-test");
    EXPECT_FALSE(written.contains("excludeFilter"));
    test::expectRoundTrip(group);
    EXPECT_EQ(test::readFailureOf<ProxyGroup>(R"({"name":"g"})"),
              (ReadFailure{Kind::MissingRequired, "type"}));
}

TEST(ClashConfig, RealTunRoutesAutomaticallyForEveryRouteMode) {
    // Automatic routing is off and one route address is set, so both overrides made by getRealTun
    // show up as changes.
    Tun stored;
    stored.enable = true;
    stored.device = QStringLiteral("utun7");
    stored.stack = TunStack::gvisor;
    stored.autoRoute = false;
    stored.routeAddress = {QStringLiteral("10.0.0.0/8")};
    for (RouteMode mode : enumValues<RouteMode>()) {
        const Tun real = getRealTun(stored, mode);
        EXPECT_TRUE(real.autoRoute);
        EXPECT_TRUE(real.routeAddress.isEmpty());
        // Putting the two overridden fields back yields the stored value, which proves that
        // enable, device, stack and the rest pass through untouched in each route mode.
        EXPECT_EQ(with(with(real, &Tun::autoRoute, false), &Tun::routeAddress, stored.routeAddress), stored);
    }
    EXPECT_TRUE(withTun(ClashConfig{}, &Tun::enable, true).tun.enable);
}

} // namespace
} // namespace velyn
