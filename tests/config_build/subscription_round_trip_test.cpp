// Subscriptions shaped as real ones are (anchors and merges, flow maps, emoji and CJK names, quoted keys,
// every proxy type, proxy and rule providers, a thousand-odd rules) go the program's way: the core reads
// the text (here the stand-in core's reader, as the core hands its reading to the program), the patch
// step lays the user's settings over it, the YAML writer writes it, and the core reads what was written.
// Every proxy, group, rule and provider of the subscription must arrive with its value.

#include "config_build/profile_patch.h"
#include "config_build/yaml.h"

#include "yaml_json.h"

#include <gtest/gtest.h>

#include <string>

namespace velyn {
namespace {

Json coreReads(const std::string& text) {
    return fakecore::parseYaml(text);
}

Json writtenFor(const Json& subscription) {
    MakeRealProfileState state;
    state.profilesPath = "/home/u/.local/share/Velyn/profiles";
    state.profileId = 7;
    state.rawConfig = subscription;
    state.defaultUA = "clash.meta Velyn/1.0.0";
    return coreReads(yaml().encode(makeRealProfile(std::move(state))).toStdString());
}

// Shared fields through anchors and merges, every proxy type, flow and block maps, quoted keys and values
// that look like numbers or YAML 1.1 booleans.
const char* const kProxies = R"(x-common: &common
  udp: yes
  skip-cert-verify: off
  tfo: false
x-tls: &tls
  tls: true
  servername: "cdn.example.com"
  client-fingerprint: chrome
proxies:
  - {name: "🇭🇰 香港 01", type: ss, server: hk1.example.com, port: 8388, cipher: 2022-blake3-aes-128-gcm, password: "0123456", <<: *common}
  - name: 🇯🇵 日本 東京 02
    <<: [*common, *tls]
    type: vmess
    server: 203.0.113.10
    port: 443
    uuid: 0b3c6d14-5a8e-4f3c-9f7e-2d1a1b2c3d4e
    alterId: 0
    cipher: auto
    network: ws
    ws-opts:
      path: "/ray?ed=2048"
      headers: {Host: cdn.example.com}
  - name: "🇺🇸 US Reality"
    type: vless
    server: us.example.com
    port: 443
    uuid: 6f1a2b3c-4d5e-4f60-8a9b-0c1d2e3f4a5b
    flow: xtls-rprx-vision
    network: tcp
    tls: true
    servername: www.example.org
    reality-opts:
      public-key: Zk3Qm9vYjJ4eU5aR0x3dGhQd2dLc0hWQ2hFR2tQdw
      short-id: 00112233
    client-fingerprint: safari
    <<: *common
  - {name: "🇸🇬 狮城 Trojan", type: trojan, server: sg.example.com, port: 443, password: !!str 123456, sni: sg.example.com, udp: on, alpn: [h2, "http/1.1"]}
  - name: "🇰🇷 韩国 Hy2"
    type: hysteria2
    server: kr.example.com
    port: 8443
    ports: 20000-30000
    password: "yes"
    up: 50 Mbps
    down: 200 Mbps
    obfs: salamander
    obfs-password: "007"
    sni: kr.example.com
    skip-cert-verify: Y
  - name: "🇩🇪 DE WireGuard"
    type: wireguard
    server: 198.51.100.20
    port: 51820
    ip: 172.16.0.2
    ipv6: "fd01:5ca1:ab1e::2"
    private-key: eCtXsJZ27+4PbhDkHnB923tkUn2Gj59wZw5wFA75MnU=
    public-key: Cr8hWlKvtDt7nrvf+f0brNQQzabAqrjfBvas9pmowjo=
    allowed-ips: ['0.0.0.0/0', '::/0']
    reserved: [209, 98, 59]
    mtu: 1280
    udp: true
    "remote-dns-resolve": true
    dns: [1.1.1.1, 8.8.8.8]
)";

const char* const kGroupsAndProviders = R"(x-group: &group
  url: http://www.gstatic.com/generate_204
  interval: 300
  lazy: true
proxy-groups:
  - {name: "🚀 节点选择", type: select, proxies: ["♻️ 自动选择", "🇭🇰 香港 01", "🇯🇵 日本 東京 02", "🇺🇸 US Reality", "🇸🇬 狮城 Trojan", "🇰🇷 韩国 Hy2", "🇩🇪 DE WireGuard", DIRECT]}
  - name: "♻️ 自动选择"
    type: url-test
    <<: *group
    tolerance: 50
    use: [机场A, "provider-b"]
    proxies: ["🇭🇰 香港 01", "🇯🇵 日本 東京 02"]
  - {name: "🎯 全球直连", type: select, proxies: [DIRECT, "🚀 节点选择"]}
  - name: "🐟 漏网之鱼"
    type: fallback
    <<: *group
    proxies: ["🚀 节点选择", "🎯 全球直连"]
proxy-providers:
  机场A:
    type: http
    url: "https://sub.example.com/api/v1/client/subscribe?token=abc123&flag=clash"
    interval: 3600
    path: ./proxy_providers/a.yaml
    health-check: {enable: yes, url: "http://www.gstatic.com/generate_204", interval: 600}
  provider-b:
    type: file
    path: ./proxy_providers/b.yaml
    health-check:
      enable: false
rule-providers:
  reject: {type: http, behavior: domain, url: "https://rules.example.com/reject.txt", path: ./ruleset/reject.yaml, interval: 86400}
  "cncidr":
    type: http
    behavior: ipcidr
    format: yaml
    url: https://rules.example.com/cncidr.txt
    path: ./ruleset/cncidr.yaml
    interval: 86400
)";

// A thousand and twenty rules of the usual kinds, ending in the match-all.
std::string rules() {
    std::string text = "rules:\n  - RULE-SET,reject,REJECT\n  - RULE-SET,cncidr,🎯 全球直连,no-resolve\n";
    for (int i = 0; i < 1000; ++i) {
        switch (i % 5) {
        case 0:
            text += "  - DOMAIN-SUFFIX,site" + std::to_string(i) + ".example.cn,🎯 全球直连\n";
            break;
        case 1:
            text += "  - DOMAIN-KEYWORD,keyword" + std::to_string(i) + ",🚀 节点选择\n";
            break;
        case 2:
            text += "  - IP-CIDR,10." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ".0/24,DIRECT,no-resolve\n";
            break;
        case 3:
            text += "  - 'DOMAIN,host" + std::to_string(i) + ".example.com,♻️ 自动选择'\n";
            break;
        default:
            text += "  - \"PROCESS-NAME,App" + std::to_string(i) + ".exe,REJECT\"\n";
        }
    }
    for (int i = 0; i < 17; ++i)
        text += "  - GEOSITE,category-" + std::to_string(i) + ",🚀 节点选择\n";
    text += "  - GEOIP,CN,🎯 全球直连\n  - MATCH,🐟 漏网之鱼\n";
    return text;
}

Json named(const Json& list, const std::string& name) {
    for (const Json& entry : list)
        if (entry.is_object() && entry.value("name", "") == name)
            return entry;
    return nullptr;
}

TEST(SubscriptionRoundTrip, EveryProxyGroupRuleAndProviderArrivesWithItsValue) {
    const std::string text = std::string(kProxies) + kGroupsAndProviders + rules();
    const Json subscription = coreReads(text);
    ASSERT_EQ(subscription["proxies"].size(), 6u);
    ASSERT_EQ(subscription["rules"].size(), 1021u);
    // What the merges and tags brought in, as a core reads them.
    const Json& hongKong = subscription["proxies"][0];
    EXPECT_EQ(hongKong["udp"], "yes");
    EXPECT_EQ(hongKong["password"], "0123456");
    EXPECT_EQ(subscription["proxies"][1]["servername"], "cdn.example.com");
    EXPECT_EQ(subscription["proxies"][2]["reality-opts"]["short-id"], "00112233");
    EXPECT_EQ(subscription["proxies"][3]["password"], "123456");

    const Json written = writtenFor(subscription);
    for (const Json& proxy : subscription["proxies"]) {
        const std::string name = proxy["name"].get<std::string>();
        EXPECT_EQ(named(written["proxies"], name), proxy) << name;
    }
    for (const Json& group : subscription["proxy-groups"]) {
        const std::string name = group["name"].get<std::string>();
        EXPECT_EQ(named(written["proxy-groups"], name), group) << name;
    }
    EXPECT_EQ(written["rules"], subscription["rules"]);
    for (const char* kind : {"proxy-providers", "rule-providers"}) {
        ASSERT_TRUE(written[kind].is_object()) << kind;
        EXPECT_EQ(written[kind].size(), subscription[kind].size()) << kind;
        for (const auto& [name, provider] : subscription[kind].items()) {
            ASSERT_TRUE(written[kind].contains(name)) << kind << " " << name;
            const Json& arrived = written[kind][name];
            for (const auto& [key, value] : provider.items()) {
                // The patch step moves each provider's file into the profile's folder.
                if (key == "path")
                    continue;
                EXPECT_EQ(arrived[key], value) << kind << " " << name << " " << key;
            }
        }
    }
}

} // namespace
} // namespace velyn
