/*
 * Checks the step that lays the user's settings over a profile's raw configuration. Each test
 * builds a state around some raw JSON, sets the patch values, flags or added rules it is about,
 * runs makeRealProfile or its task form, and compares the resulting JSON or YAML text. Key order
 * counts as much as values in several tests, because the profile's own keys are expected to hold
 * their places while missing ones follow in a fixed layout. Input of the wrong shape is expected
 * to end in ConfigShapeError.
 */
#include "config_build/profile_patch.h"
#include "config_build/yaml.h"

#include "support/async.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

// Sets just the inputs whose values show up in expected results: the folder and id form the
// provider paths (".../profiles/providers/42/"), and defaultUA becomes global-ua when the patch
// gives none. Everything else keeps the defaults of MakeRealProfileState, so a changed default can
// alter expectations here, above all the full layout.
MakeRealProfileState stateFor(Json rawConfig) {
    MakeRealProfileState state;
    state.profilesPath = "/Users/u/Library/Application Support/Velyn/profiles";
    state.profileId = 42;
    state.rawConfig = std::move(rawConfig);
    state.defaultUA = "clash.meta Velyn/1.0.0";
    return state;
}

// For tests in which the raw configuration is all that varies. A test that needs patch values,
// flags or added rules has to take the state from stateFor, since it cannot be reached from here.
Json patched(Json rawConfig) {
    return makeRealProfile(stateFor(std::move(rawConfig)));
}

// Returns the keys in iteration order, so comparing two of these lists checks the order of a map
// as well as its content.
std::vector<std::string> keysOf(const Json& map) {
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Starts from an explicit array so that an empty list gives [] and not null. The DNS test uses it
// for server lists too.
Json rulesOf(std::initializer_list<const char*> lines) {
    Json list = Json::array();
    for (const char* line : lines)
        list.push_back(line);
    return list;
}

// Ids count up from 1 in the order of the lines, so each rule has its own id and the list order is
// the order expected in the result.
QList<Rule> addedRules(std::initializer_list<const char*> lines) {
    QList<Rule> rules;
    qint64 id = 1;
    for (const char* line : lines)
        rules.append(Rule{id++, QString::fromUtf8(line), std::nullopt});
    return rules;
}

// Compares the written YAML as text, which pins the order of the keys, the quoting and the empty
// forms ([] and {}) along with the values. With an empty profile every line comes from the patch
// step, so a new or moved setting has to be reflected here.
TEST(MakeRealProfile, EmptyConfigurationGivesTheFullLayoutInOrder) {
    const Json result = test::await(makeRealProfileTask(stateFor(Json::object())));
    EXPECT_EQ(yaml().encode(result).toStdString(), R"(external-controller: ""
external-ui: ""
interface-name: ""
external-ui-url: ""
tcp-concurrent: true
unified-delay: true
ipv6: false
log-level: "error"
port: 0
socks-port: 0
keep-alive-interval: 30
mixed-port: 7890
redir-port: 0
tproxy-port: 0
find-process-mode: "always"
allow-lan: false
mode: "rule"
tun:
  enable: false
  device: "Velyn"
  dns-hijack:
    - "any:53"
  stack: "mixed"
  route-address: []
  auto-route: false
geodata-loader: "memconservative"
profile:
  store-selected: false
geox-url:
  mmdb: "https://geodata.example.com/releases/latest/geoip.metadb"
  asn: "https://geodata.example.com/releases/latest/GeoLite2-ASN.mmdb"
  geoip: "https://geodata.example.com/releases/latest/geoip.dat"
  geosite: "https://geodata.example.com/releases/latest/geosite.dat"
global-ua: "clash.meta Velyn/1.0.0"
hosts: {}
dns:
  enable: true
  listen: "0.0.0.0:1053"
  prefer-h3: false
  use-hosts: true
  use-system-hosts: true
  respect-rules: false
  ipv6: false
  default-nameserver:
    - "223.5.5.5"
  enhanced-mode: "fake-ip"
  fake-ip-range: "198.18.0.1/16"
  fake-ip-filter:
    - "*.lan"
    - "time.apple.com"
  nameserver-policy:
    www.baidu.com: "114.114.114.114"
    +.internal.example.com: "10.0.0.1"
    geosite:cn: "https://doh.pub/dns-query"
  nameserver:
    - "https://doh.pub/dns-query"
    - "https://dns.alidns.com/dns-query"
    - "system://"
  fallback:
    - "tls://8.8.4.4"
    - "tls://1.1.1.1"
  proxy-server-nameserver:
    - "https://doh.pub/dns-query"
  fallback-filter:
    geoip: true
    geoip-code: "CN"
    geosite:
      - "gfw"
    ipcidr:
      - "240.0.0.0/4"
    domain:
      - "+.google.com"
      - "+.facebook.com"
      - "+.youtube.com"
rules: []
)");
}

// A key the profile already has keeps its position and takes the patch's value; a key it lacks is
// appended in layout order. The exception is "rules", which comes first in this profile and is
// still expected last.
TEST(MakeRealProfile, PatchValuesReplaceTheProfilesAndKeepItsOrder) {
    MakeRealProfileState state = stateFor(Json::parse(R"({
        "rules": ["MATCH,Proxy"],
        "mixed-port": 1,
        "external-controller": "0.0.0.0:9090",
        "tun": {"enable": true, "stack": "system", "mtu": 9000},
        "proxies": [{"name": "a"}],
        "global-ua": "profile ua"
    })"));
    state.realPatchConfig.mixedPort = 7899;
    state.realPatchConfig.socksPort = 7898;
    state.realPatchConfig.logLevel = LogLevel::debug;
    // Only enable is changed before getRealTun works out the tun section for RouteMode::config.
    // The expected auto-route is true below, while the untouched default in the layout test is
    // false.
    state.realPatchConfig.tun =
        getRealTun(withTun(state.realPatchConfig, &Tun::enable, true).tun, RouteMode::config);
    state.realPatchConfig.globalUa = "patch ua";
    const Json result = makeRealProfile(state);

    const std::vector<std::string> keys = keysOf(result);
    // The profile's keys without "rules" fill the first five places. The sixth is external-ui
    // because external-controller, which precedes it in the layout, is already in the profile.
    const std::vector<std::string> expectedStart = {"mixed-port", "external-controller", "tun",
                                                    "proxies",    "global-ua",           "external-ui"};
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6), expectedStart);
    EXPECT_EQ(keys.back(), "rules");
    EXPECT_EQ(result["mixed-port"], 7899);
    EXPECT_EQ(result["socks-port"], 7898);
    EXPECT_EQ(result["external-controller"], "");
    EXPECT_EQ(result["log-level"], "debug");
    EXPECT_EQ(result["global-ua"], "patch ua");
    // The tun map is merged key by key and not replaced: mtu 9000, which the patch does not set,
    // survives; stack changes from "system" to "mixed" in place; the missing keys follow at the
    // end.
    EXPECT_EQ(result["tun"], Json::parse(R"({"enable": true, "stack": "mixed", "mtu": 9000, "device": "Velyn",
        "dns-hijack": ["any:53"], "route-address": [], "auto-route": true})"));
    EXPECT_EQ(result["rules"], rulesOf({"MATCH,Proxy"}));
}

TEST(MakeRealProfile, DnsOverrideMatrix) {
    const Json patchServers = rulesOf({"https://doh.pub/dns-query", "https://dns.alidns.com/dns-query"});
    const Json patchWithSystem =
        rulesOf({"https://doh.pub/dns-query", "https://dns.alidns.com/dns-query", "system://"});
    struct Case {
        const char* name;
        Json profileDns; // null: no "dns" key
        bool overrideDns;
        bool appendSystemDns;
        // Chooses the check on the section as a whole: the patch's full set of keys when true,
        // exactly the profile's keys when false.
        bool fromPatch;
        Json nameservers;
    };
    const Json enabled = Json::parse(R"({"enable": true, "nameserver": ["1.1.1.1"]})");
    const Json enabledWithSystem = Json::parse(R"({"enable": true, "nameserver": ["1.1.1.1", "system://"]})");
    const Json disabled = Json::parse(R"({"enable": false, "nameserver": ["1.1.1.1"]})");
    const Json unset = Json::parse(R"({"nameserver": ["1.1.1.1"]})");
    // The text "true" does not count as enabled, so this section gives way to the patch's just as
    // a disabled one does.
    const Json textTrue = Json::parse(R"({"enable": "true", "nameserver": ["1.1.1.1"]})");
    const std::vector<Case> cases = {
        {"no dns", nullptr, false, false, true, patchWithSystem},
        {"no dns, override", nullptr, true, false, true, patchWithSystem},
        {"no dns, append", nullptr, false, true, true, patchWithSystem},
        {"enabled", enabled, false, false, false, rulesOf({"1.1.1.1"})},
        {"enabled, append", enabled, false, true, false, rulesOf({"1.1.1.1", "system://"})},
        {"enabled, append, already there", enabledWithSystem, false, true, false,
         rulesOf({"1.1.1.1", "system://"})},
        {"enabled, override", enabled, true, false, true, patchServers},
        {"enabled, override, append", enabled, true, true, true, patchWithSystem},
        {"disabled", disabled, false, false, true, patchWithSystem},
        {"disabled, override, append", disabled, true, true, true, patchWithSystem},
        {"enable absent", unset, false, false, true, patchWithSystem},
        {"enable as text", textTrue, false, false, true, patchWithSystem},
    };
    for (const Case& c : cases) {
        Json raw = Json::object();
        // A null here leaves the key out altogether, so these cases test a missing section and not
        // one written as null.
        if (!c.profileDns.is_null())
            raw["dns"] = c.profileDns;
        MakeRealProfileState state = stateFor(raw);
        state.overrideDns = c.overrideDns;
        state.appendSystemDns = c.appendSystemDns;
        const Json dns = makeRealProfile(state)["dns"];
        EXPECT_EQ(dns["nameserver"], c.nameservers) << c.name;
        if (c.fromPatch) {
            // Sixteen is the number of keys under dns in the full layout above; adding a DNS
            // setting changes both.
            EXPECT_EQ(dns.size(), 16u) << c.name;
            EXPECT_EQ(dns["listen"], "0.0.0.0:1053") << c.name;
        } else {
            // A kept section gets no defaults filled in: a profile with only enable and nameserver
            // ends up with just those two keys.
            EXPECT_EQ(keysOf(dns), keysOf(c.profileDns)) << c.name;
        }
    }
}

TEST(MakeRealProfile, HostsAndPoliciesSplitServerLists) {
    MakeRealProfileState state =
        stateFor(Json::parse(R"({"hosts": {"keep.example": "9.9.9.9", "a.example": "old"}})"));
    state.realPatchConfig.hosts = {{"a.example", "1.1.1.1, 2.2.2.2"},
                                   {"b.example", " 3.3.3.3 "},
                                   {"c.example", "4.4.4.4;;5.5.5.5  6.6.6.6"},
                                   {"d.example", "7.7.7.7"}};
    // The profile has no DNS section, so the patch's is used, and these two entries take the place
    // of the default policies instead of joining them.
    state.realPatchConfig.dns.nameserverPolicy = {{"geosite:cn", "https://a/dns-query; https://b/dns-query"},
                                                  {"+.lan", "10.0.0.1"}};
    const Json result = makeRealProfile(state);
    EXPECT_EQ(result["hosts"], Json::parse(R"({
        "keep.example": "9.9.9.9",
        "a.example": ["1.1.1.1", "2.2.2.2"],
        "b.example": " 3.3.3.3 ",
        "c.example": ["4.4.4.4", "5.5.5.5", "6.6.6.6"],
        "d.example": "7.7.7.7"
    })"));
    EXPECT_EQ(result["dns"]["nameserver-policy"],
              Json::parse(
                  R"({"geosite:cn": ["https://a/dns-query", "https://b/dns-query"], "+.lan": "10.0.0.1"})"));
}

// Only a provider of type http that has a url gets a new path, which replaces the one in the
// profile or is added if there was none. The file provider keeps its path although it has a url,
// and so does the http provider without one.
TEST(MakeRealProfile, HttpProvidersGetPathsUnderTheProfilesFolder) {
    const Json result = patched(Json::parse(R"({
        "proxy-providers": {
            "sub": {"type": "http", "url": "https://sub.example.com/list?token=abc", "path": "./sub.yaml"},
            "中文": {"type": "http", "url": "https://例子.com/订阅"},
            "local": {"type": "file", "url": "https://ignored.example.com", "path": "./local.yaml"},
            "no-url": {"type": "http", "path": "./keep.yaml"}
        },
        "rule-providers": {
            "ads": {"type": "http", "behavior": "domain", "url": "https://rules.example.com/ads.yaml"}
        }
    })"));
    // The profile's id separates the folders of different profiles, and "proxies" or "rules" below
    // it separates the two kinds of provider. The file names are fixed expectations, including one
    // for a url with non-ASCII characters, so a change in how they are formed shows here.
    const std::string base = "/Users/u/Library/Application Support/Velyn/profiles/providers/42/";
    const Json& proxies = result["proxy-providers"];
    EXPECT_EQ(proxies["sub"]["path"], base + "proxies/3890800e4a483f96a9802690da850c59");
    EXPECT_EQ(proxies["中文"]["path"], base + "proxies/dfef48479f53df1434c351e29f967905");
    EXPECT_EQ(proxies["local"]["path"], "./local.yaml");
    EXPECT_EQ(proxies["no-url"]["path"], "./keep.yaml");
    EXPECT_EQ(result["rule-providers"]["ads"]["path"], base + "rules/e2d0c156d5f0bafaeab602fdfa3e19a7");
}

// Numbers in a ports list become texts (80 becomes "80") and ranges that are already texts stay.
// Other keys of a protocol are left alone, and one without ports, like QUIC, does not gain an
// empty list.
TEST(MakeRealProfile, SnifferPortsBecomeTexts) {
    const Json result = patched(Json::parse(R"({"sniffer": {"enable": true, "sniff": {
        "HTTP": {"ports": [80, "8080-8880"], "override-destination": true},
        "TLS": {"ports": [443, 8443]},
        "QUIC": {}
    }}})"));
    EXPECT_EQ(result["sniffer"], Json::parse(R"({"enable": true, "sniff": {
        "HTTP": {"ports": ["80", "8080-8880"], "override-destination": true},
        "TLS": {"ports": ["443", "8443"]},
        "QUIC": {}
    }})"));
}

// Added rules go before the profile's in their own order. A target of "match" in either case
// stands for the target of the profile's MATCH rule and is replaced by it; other targets, and a
// line without commas, pass through unchanged.
TEST(MakeRealProfile, AddedRulesComeFirstAndFollowTheProfilesMatchTarget) {
    struct Case {
        const char* name;
        Json profileRules;
        Json expected;
    };
    // In the third case "MATCH," has no target and is passed over, so "MATCH,Last" decides and
    // "DOMAIN,ad.example,match" becomes "DOMAIN,ad.example,Last". With no MATCH rule at all the
    // placeholder stays in the spelling it was written in.
    const std::vector<Case> cases = {
        {"match target found", rulesOf({"DOMAIN,x.example,DIRECT", "MATCH,Proxy"}),
         rulesOf({"DOMAIN,ad.example,Proxy", "DOMAIN-SUFFIX,b.example,DIRECT",
                  "IP-CIDR,10.0.0.0/8,Proxy,no-resolve", "norule", "DOMAIN,x.example,DIRECT",
                  "MATCH,Proxy"})},
        {"no MATCH rule in the profile", rulesOf({"DOMAIN,x.example,DIRECT"}),
         rulesOf({"DOMAIN,ad.example,match", "DOMAIN-SUFFIX,b.example,DIRECT",
                  "IP-CIDR,10.0.0.0/8,MATCH,no-resolve", "norule", "DOMAIN,x.example,DIRECT"})},
        {"the last MATCH rule with a target wins", rulesOf({"MATCH,First", "MATCH,Last", "MATCH,"}),
         rulesOf({"DOMAIN,ad.example,Last", "DOMAIN-SUFFIX,b.example,DIRECT",
                  "IP-CIDR,10.0.0.0/8,Last,no-resolve", "norule", "MATCH,First", "MATCH,Last", "MATCH,"})},
    };
    for (const Case& c : cases) {
        // "rules" is put ahead of "mode" on purpose: "mode" can only come out first if "rules" has
        // been moved to the end.
        MakeRealProfileState state = stateFor({{"rules", c.profileRules}, {"mode", "global"}});
        state.addedRules = addedRules({"DOMAIN,ad.example,match", "DOMAIN-SUFFIX,b.example,DIRECT",
                                       "IP-CIDR,10.0.0.0/8,MATCH,no-resolve", "norule"});
        const Json result = makeRealProfile(state);
        EXPECT_EQ(result["rules"], c.expected) << c.name;
        EXPECT_EQ(keysOf(result).front(), "mode") << c.name;
        EXPECT_EQ(keysOf(result).back(), "rules") << c.name;
    }
}

TEST(MakeRealProfile, WithoutAddedRulesTheProfilesRulesStayAsTheyAre) {
    EXPECT_EQ(patched({{"rules", rulesOf({"MATCH,Proxy"})}})["rules"], rulesOf({"MATCH,Proxy"}));
    // A null "rules" counts as an empty list and not as a wrong shape.
    EXPECT_EQ(patched({{"rules", nullptr}})["rules"], Json::array());
}

// Each text has one value of the wrong type, from the whole configuration being an array down to a
// single rule or provider url being a number. All have to fail with the same error type instead of
// being skipped or converted.
TEST(MakeRealProfile, ConfigurationOfAnotherShapeFails) {
    const std::vector<const char*> configs = {
        R"({"tun": []})",
        R"({"hosts": "x"})",
        R"({"dns": 1})",
        R"({"profile": "p"})",
        R"({"sniffer": {"sniff": []}})",
        R"({"proxy-providers": []})",
        R"({"proxy-providers": {"p": 1}})",
        R"({"rule-providers": {"p": {"type": "http", "url": 5}}})",
        R"({"rules": "MATCH,DIRECT"})",
        R"({"rules": [1]})",
        R"([])",
    };
    for (const char* config : configs)
        EXPECT_THROW(test::await(makeRealProfileTask(stateFor(Json::parse(config)))), ConfigShapeError)
            << config;
}

TEST(MakeRealProfile, AppendSystemDnsNeedsTextServers) {
    MakeRealProfileState state = stateFor(Json::parse(R"({"dns": {"enable": true, "nameserver": [1]}})"));
    state.appendSystemDns = true;
    EXPECT_THROW(makeRealProfile(state), ConfigShapeError);
}

} // namespace
} // namespace velyn
