#pragma once

// The stress configuration of the benchmarks: a large profile as the core hands its parse back, with
// 5,000 nodes, 100 groups whose member lists name up to every node, 30,000 rules and 10 providers. Scaled
// versions multiply the nodes, the groups and the rules (0.25× has 1,250 nodes, 25 groups, 7,500 rules).

#include "common/json.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace velyn::bench {

namespace stress {

constexpr int kNodes = 5000;
constexpr int kGroups = 100;
constexpr int kRules = 30000;
constexpr int kProviders = 10;

const char* const kRegions[] = {"🇭🇰 香港", "🇯🇵 日本", "🇸🇬 新加坡", "🇺🇸 美国", "🇹🇼 台湾", "🇰🇷 韩国"};
const char* const kRuleTypes[] = {"DOMAIN-SUFFIX", "DOMAIN", "DOMAIN-KEYWORD",
                                  "IP-CIDR",       "GEOIP",  "PROCESS-NAME"};

inline std::string numbered(const char* prefix, int index) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", index);
    return std::string(prefix) + " " + digits;
}

inline std::string nodeName(int index) {
    return numbered(kRegions[index % 6], index);
}
inline std::string groupName(int index) {
    return index == 0 ? "Proxy" : numbered("分组", index);
}

inline Json node(int index) {
    Json node = Json::object();
    node["name"] = nodeName(index);
    node["type"] = index % 3 == 0 ? "ss" : index % 3 == 1 ? "vmess" : "trojan";
    node["server"] = "node" + std::to_string(index) + ".edge.example.net";
    node["port"] = 10000 + index;
    node["udp"] = true;
    if (index % 3 == 0) {
        node["cipher"] = "aes-256-gcm";
        node["password"] = "p" + std::to_string(index * 7919);
    } else {
        node["uuid"] = "3f0c7a2e-1b4d-4c5e-9a8f-" + std::to_string(100000000000 + index);
        node["network"] = "ws";
        node["ws-opts"] = {{"path", "/ray"}, {"headers", {{"Host", "cdn.example.net"}}}};
        node["skip-cert-verify"] = false;
    }
    return node;
}

inline Json group(int index, int nodes = kNodes) {
    Json members = Json::array({"DIRECT"});
    // the first group names every node, the others every (index + 1)-th one
    for (int n = 0; n < nodes; n += index + 1)
        members.push_back(nodeName(n));
    Json group = Json::object();
    group["name"] = groupName(index);
    group["type"] = index % 2 == 0 ? "select" : "url-test";
    group["proxies"] = std::move(members);
    if (index % 2 == 1) {
        group["url"] = "https://www.gstatic.com/generate_204";
        group["interval"] = 300;
    }
    return group;
}

inline std::string rule(int index, int groups = kGroups) {
    const std::string type = kRuleTypes[index % 6];
    const std::string target = groupName(index % groups);
    if (type == "IP-CIDR")
        return type + ",10." + std::to_string(index % 256) + ".0.0/16," + target + ",no-resolve";
    if (type == "GEOIP")
        return type + ",CN," + target;
    return type + ",site" + std::to_string(index) + ".example.com," + target;
}

inline Json provider(int index) {
    Json provider = Json::object();
    provider["type"] = index % 2 == 0 ? "http" : "file";
    if (index % 2 == 0)
        provider["url"] = "https://sub.example.com/list/" + std::to_string(index) + "?token=abc";
    provider["path"] = "./providers/p" + std::to_string(index) + ".yaml";
    provider["interval"] = 3600;
    provider["health-check"] = {
        {"enable", true}, {"url", "https://www.gstatic.com/generate_204"}, {"interval", 600}};
    return provider;
}

inline int scaled(int count, double scale) {
    return std::max(1, static_cast<int>(count * scale + 0.5));
}

// The settings at the head of a stress profile, before its nodes, groups, providers and rules.
inline Json settings(int mixedPort) {
    Json config = Json::object();
    config["mixed-port"] = mixedPort;
    config["allow-lan"] = false;
    config["mode"] = "rule";
    config["log-level"] = "info";
    config["dns"] = {{"enable", true},
                     {"enhanced-mode", "fake-ip"},
                     {"nameserver", {"https://dns.example.com/dns-query", "223.5.5.5"}}};
    return config;
}

// A profile as the core hands its parse back, `scale` times the stress profile's size.
inline Json buildStressConfig(double scale = 1) {
    const int nodeCount = scaled(kNodes, scale);
    const int groupCount = scaled(kGroups, scale);
    const int ruleCount = scaled(kRules, scale);
    Json config = stress::settings(7890);
    Json nodes = Json::array();
    for (int i = 0; i < nodeCount; ++i)
        nodes.push_back(node(i));
    config["proxies"] = std::move(nodes);
    Json groups = Json::array();
    for (int i = 0; i < groupCount; ++i)
        groups.push_back(group(i, nodeCount));
    config["proxy-groups"] = std::move(groups);
    Json providers = Json::object();
    for (int i = 0; i < kProviders; ++i)
        providers["provider-" + std::to_string(i)] = provider(i);
    config["proxy-providers"] = std::move(providers);
    Json rules = Json::array();
    for (int i = 0; i < ruleCount - 1; ++i)
        rules.push_back(rule(i, groupCount));
    rules.push_back("MATCH,Proxy");
    config["rules"] = std::move(rules);
    return config;
}

} // namespace stress

// Built once per process (and per scale).
inline const Json& stressConfig(double scale = 1) {
    static std::map<double, Json> configs;
    auto found = configs.find(scale);
    if (found == configs.end())
        found = configs.emplace(scale, stress::buildStressConfig(scale)).first;
    return found->second;
}

} // namespace velyn::bench
