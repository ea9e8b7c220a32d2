/*
 * Turns a parsed configuration into nodes, groups, providers and rules, and works out from them
 * which node a group or a host leads to. fromConfig builds the model and throws on a configuration
 * it cannot accept; select and applySelections then record manual choices, and applyUpdate changes
 * the general settings. The answers (now, chainOf, route, proxiesData) are computed afresh at each
 * call from the model, the recorded choices and a delay lookup the caller passes in. No delay is
 * stored here, and one of 0 or less counts as no answer.
 */
#include "config_model.h"

#include "yaml_json.h"

#include <algorithm>
#include <stdexcept>

namespace fakecore {

namespace {

// A type without an entry is not an error: it comes back with its first letter raised, so "mytype"
// becomes "Mytype", and an empty type stays empty.
std::string nodeType(const std::string& type) {
    static const std::map<std::string, std::string> names{
        {"ss", "Shadowsocks"},    {"ssr", "ShadowsocksR"},    {"vmess", "Vmess"},
        {"vless", "Vless"},       {"trojan", "Trojan"},       {"http", "Http"},
        {"socks5", "Socks5"},     {"snell", "Snell"},         {"tuic", "Tuic"},
        {"hysteria", "Hysteria"}, {"hysteria2", "Hysteria2"}, {"wireguard", "WireGuard"},
        {"direct", "Direct"},     {"reject", "Reject"}};
    const auto it = names.find(type);
    if (it != names.end())
        return it->second;
    std::string name = type;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// Unlike a node type, an unknown group type throws. The names returned here are what now(),
// select() and testedMembers() compare against, so a change to one has to be made there too.
std::string groupType(const std::string& type) {
    static const std::map<std::string, std::string> names{{"select", "Selector"},
                                                          {"url-test", "URLTest"},
                                                          {"fallback", "Fallback"},
                                                          {"load-balance", "LoadBalance"},
                                                          {"relay", "Relay"}};
    const auto it = names.find(type);
    if (it == names.end())
        throw std::runtime_error("proxy group type " + type + " is not supported");
    return it->second;
}

// Several spellings share one name: IP-CIDR6 becomes "IPCIDR" and FINAL becomes "Match". An
// unknown type is kept as written, and route() passes over such a rule.
std::string ruleType(const std::string& type) {
    static const std::map<std::string, std::string> names{{"DOMAIN", "Domain"},
                                                          {"DOMAIN-SUFFIX", "DomainSuffix"},
                                                          {"DOMAIN-KEYWORD", "DomainKeyword"},
                                                          {"IP-CIDR", "IPCIDR"},
                                                          {"IP-CIDR6", "IPCIDR"},
                                                          {"GEOIP", "GeoIP"},
                                                          {"GEOSITE", "GeoSite"},
                                                          {"MATCH", "Match"},
                                                          {"FINAL", "Match"}};
    const auto it = names.find(type);
    return it == names.end() ? type : it->second;
}

// A missing key and an explicit null both give the fallback. A value that is not a text is written
// out as JSON, so a proxy named 123 gets the name "123".
std::string text(const Json& object, const char* key, const std::string& fallback = {}) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    if (it->is_string())
        return it->get<std::string>();
    return it->dump();
}

// A boolean field takes what a core takes there: YAML 1.1's yes/no/on/off as well (they stay texts in
// the tree, as a text field wants them as written). Anything else is the configuration's error.
bool flag(const Json& object, const char* key, bool fallback) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    if (it->is_boolean())
        return it->get<bool>();
    // A text that is no flag word falls through to the error below, as a number does.
    if (it->is_string())
        if (const auto value = yamlFlag(it->get<std::string>()))
            return *value;
    throw std::runtime_error(std::string(key) + ": cannot unmarshal " + it->dump() + " into bool");
}

// A name in a list, written as a number or as a text.
std::string nameOf(const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Spaces are left out, so "DOMAIN, a.com, Proxy" gives "DOMAIN", "a.com" and "Proxy".
std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : line) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else if (c != ' ') {
            part += c;
        }
    }
    // The last part has no separator after it and is added here. An empty line therefore gives one
    // empty part, not an empty list.
    parts.push_back(part);
    return parts;
}

bool endsWith(const std::string& value, const std::string& suffix) {
    // The length is compared first because the unsigned subtraction would wrap around for a value
    // shorter than the suffix.
    return value.size() >= suffix.size() &&
           value.compare(value.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int levelRank(const std::string& level) {
    static const std::vector<std::string> order{"debug", "info", "warning", "error", "silent"};
    const auto it = std::find(order.begin(), order.end(), level);
    // An unknown level ranks as "info", which is at position 1.
    return it == order.end() ? 1 : static_cast<int>(it - order.begin());
}

} // namespace

// With the setting "warning" (rank 2), "error" (3) passes and "info" (1) does not. "silent" is
// tested apart, since by rank alone a message whose own level is "silent" would still pass.
bool logLevelPasses(const std::string& level, const std::string& setting) {
    return setting != "silent" && levelRank(level) >= levelRank(setting);
}

// The order of the steps matters: plain nodes and provider nodes come before the groups that list
// them, and members are checked only when both are complete. An error throws before the model is
// returned, so the caller never gets a half-built one.
ConfigModel ConfigModel::fromConfig(const Json& config) {
    if (!config.is_object())
        throw std::runtime_error("the configuration is not a mapping");
    ConfigModel model;
    // A port that is missing or not an integer leaves the model's default in place.
    if (const auto port = config.find("mixed-port"); port != config.end() && port->is_number_integer())
        model.m_mixedPort = port->get<int>();
    model.m_mode = text(config, "mode", "rule");
    model.m_logLevel = text(config, "log-level", "info");

    // These two exist without being configured, so groups can list them. Being added first, they
    // are also the ones found by name if the configuration has a proxy of the same name.
    model.addNode({"DIRECT", "Direct", true});
    model.addNode({"REJECT", "Reject", true});
    if (const auto proxies = config.find("proxies"); proxies != config.end() && proxies->is_array()) {
        for (const auto& proxy : *proxies) {
            if (!proxy.is_object() || !proxy.contains("name"))
                throw std::runtime_error("a proxy has no name");
            model.addNode({text(proxy, "name"), nodeType(text(proxy, "type")), flag(proxy, "udp", true)});
        }
    }

    std::map<std::string, std::vector<std::string>> providerNodes;
    if (const auto providers = config.find("proxy-providers");
        providers != config.end() && providers->is_object()) {
        for (const auto& [name, entry] : providers->items()) {
            std::vector<std::string>& nodes = providerNodes[name];
            // No provider content is loaded: three nodes are made up from the name, so a provider
            // "air" yields "air 1", "air 2" and "air 3". Groups reach them through providerNodes,
            // and the 3 given to the provider below has to agree with this loop.
            for (int i = 1; i <= 3; ++i) {
                nodes.push_back(name + " " + std::to_string(i));
                model.addNode({nodes.back(), "Shadowsocks", true});
            }
            const bool http = text(entry, "type", "http") == "http";
            model.m_providers.push_back({name, "Proxy", http ? "HTTP" : "File",
                                         text(entry, "path", "./proxies/" + name + ".yaml"), 3, http});
        }
    }
    if (const auto providers = config.find("rule-providers");
        providers != config.end() && providers->is_object()) {
        for (const auto& [name, entry] : providers->items()) {
            const bool http = text(entry, "type", "http") == "http";
            model.m_providers.push_back({name, "Rule", http ? "HTTP" : "File",
                                         text(entry, "path", "./rules/" + name + ".yaml"), 10, false});
        }
    }

    if (const auto groups = config.find("proxy-groups"); groups != config.end() && groups->is_array()) {
        for (const auto& entry : *groups) {
            if (!entry.is_object() || !entry.contains("name"))
                throw std::runtime_error("a proxy group has no name");
            Group group{text(entry, "name"),
                        groupType(text(entry, "type", "select")),
                        {},
                        flag(entry, "hidden", false),
                        text(entry, "icon"),
                        text(entry, "url")};
            // Directly listed members go in before those of the providers. The order counts,
            // because now() falls back to the first member.
            if (const auto members = entry.find("proxies"); members != entry.end() && members->is_array())
                for (const auto& member : *members)
                    group.members.push_back(nameOf(member));
            if (const auto uses = entry.find("use"); uses != entry.end() && uses->is_array())
                for (const auto& use : *uses)
                    for (const auto& node : providerNodes[nameOf(use)])
                        group.members.push_back(node);
            model.addGroup(std::move(group));
        }
    }
    // Checked only after the last group is in, so a group may list another that is defined further
    // down.
    for (const Group& group : model.m_groups)
        for (const std::string& member : group.members)
            if (!model.hasNode(member) && !model.group(member))
                throw std::runtime_error("proxy group " + group.name + ": proxy " + member + " not found");

    if (const auto rules = config.find("rules"); rules != config.end() && rules->is_array()) {
        for (const auto& line : *rules) {
            model.m_ruleLines.push_back(nameOf(line));
            // "MATCH,Proxy" has two parts and gets an empty payload; "DOMAIN-SUFFIX,a.com,Proxy"
            // has three. Parts after the third are ignored, and a line with a single part stays in
            // m_ruleLines without becoming a rule.
            const std::vector<std::string> parts = split(model.m_ruleLines.back(), ',');
            if (parts.size() == 2)
                model.m_rules.push_back({ruleType(parts[0]), "", parts[1]});
            else if (parts.size() >= 3)
                model.m_rules.push_back({ruleType(parts[0]), parts[1], parts[2]});
        }
    }
    return model;
}

// Reports the rules as the lines they were written in, not as parsed, and the groups with their
// provider nodes already filled in.
Json ConfigModel::applied() const {
    Json groups = Json::object();
    for (const Group& group : m_groups)
        groups[group.name] = group.members;
    Json selected = Json::object();
    for (const auto& [group, node] : m_selected)
        selected[group] = node;
    return Json{{"mixed-port", m_mixedPort}, {"mode", m_mode},     {"log-level", m_logLevel},
                {"rules", m_ruleLines},      {"groups", groups}, {"selected", selected}};
}

// The current mode and log level serve as fallbacks, so a key that is missing or null changes
// nothing. Nodes, groups, rules and recorded choices are not touched.
void ConfigModel::applyUpdate(const Json& update) {
    if (const auto port = update.find("mixed-port"); port != update.end() && port->is_number_integer())
        m_mixedPort = port->get<int>();
    m_mode = text(update, "mode", m_mode);
    m_logLevel = text(update, "log-level", m_logLevel);
}

void ConfigModel::addNode(Node node) {
    // The first of two nodes of one name is the one found, as before the index.
    m_nodeAt.emplace(node.name, m_nodes.size());
    // Follows the index entry, which needs the size before the node is added (its position) and
    // the name before the node is moved away.
    m_nodes.push_back(std::move(node));
}

// As with nodes, emplace leaves an existing entry alone, so the first of two groups of one name is
// the one found.
void ConfigModel::addGroup(Group group) {
    m_groupAt.emplace(group.name, m_groups.size());
    m_groups.push_back(std::move(group));
}

bool ConfigModel::hasNode(const std::string& name) const {
    return m_nodeAt.count(name) > 0;
}

// The pointer leads into m_groups and is good only until a group is added; null means there is no
// such group.
const ConfigModel::Group* ConfigModel::group(const std::string& name) const {
    const auto at = m_groupAt.find(name);
    return at == m_groupAt.end() ? nullptr : &m_groups[at->second];
}

// Proxy and rule providers share one list. fromConfig adds the proxy providers first, so a proxy
// provider is found before a rule provider of the same name.
const ConfigModel::Provider* ConfigModel::provider(const std::string& name) const {
    const auto it = std::find_if(m_providers.begin(), m_providers.end(),
                                 [&](const Provider& p) { return p.name == name; });
    return it == m_providers.end() ? nullptr : &*it;
}

// Returns an empty text on success and otherwise the reason, with m_selected left as it was. Since
// nothing else writes m_selected, a recorded choice is a member of its group.
std::string ConfigModel::select(const std::string& groupName, const std::string& node) {
    const Group* target = group(groupName);
    if (!target)
        return "group " + groupName + " not found";
    if (std::find(target->members.begin(), target->members.end(), node) == target->members.end())
        return "proxy " + node + " not found in group " + groupName;
    if (target->type != "Selector")
        return "group " + groupName + " does not allow a manual selection";
    m_selected[groupName] = node;
    return {};
}

void ConfigModel::applySelections(const Json& selectedMap) {
    if (!selectedMap.is_object())
        return;
    for (const auto& [groupName, node] : selectedMap.items())
        if (node.is_string())
            select(groupName, node.get<std::string>());
}

// Collects the nodes whose delays decide an automatic choice, each once and in the order first
// met. Members that are only groups are left out.
std::vector<std::string> ConfigModel::testedMembers() const {
    std::vector<std::string> members;
    for (const Group& group : m_groups)
        if (group.type == "URLTest" || group.type == "Fallback")
            for (const std::string& member : group.members)
                if (hasNode(member) && std::find(members.begin(), members.end(), member) == members.end())
                    members.push_back(member);
    return members;
}

// Gives the member a group currently uses, or an empty text for a group without members. A
// recorded choice counts only for types other than URLTest and Fallback, which go by the delays.
std::string ConfigModel::now(const Group& group, const DelayOf& delayOf) const {
    if (group.members.empty())
        return {};
    if (group.type == "URLTest") {
        std::string best = group.members.front();
        int bestDelay = 0;
        for (const std::string& member : group.members) {
            const int delay = delayOf(member);
            // A bestDelay of 0 means none has answered yet. Delays of 0, 120 and 80 pick the
            // second member, then the third. Equal delays keep the earlier member, and with no
            // answer at all the first one stays.
            if (delay > 0 && (bestDelay == 0 || delay < bestDelay)) {
                best = member;
                bestDelay = delay;
            }
        }
        return best;
    }
    if (group.type == "Fallback") {
        for (const std::string& member : group.members)
            if (delayOf(member) > 0)
                return member;
        // No member answers, so the first is used, as in URLTest.
        return group.members.front();
    }
    const auto selected = m_selected.find(group.name);
    return selected != m_selected.end() ? selected->second : group.members.front();
}

// "proxies" holds the entries by name, while "all" keeps the order: the groups, then GLOBAL, then
// the nodes.
Json ConfigModel::proxiesData(const DelayOf& delayOf) const {
    Json proxies = Json::object();
    Json all = Json::array();
    const auto groupEntry = [&](const Group& group) {
        Json entry = Json::object();
        entry["name"] = group.name;
        entry["type"] = group.type;
        entry["all"] = group.members;
        entry["now"] = now(group, delayOf);
        entry["hidden"] = group.hidden;
        entry["icon"] = group.icon;
        if (!group.testUrl.empty())
            entry["testUrl"] = group.testUrl;
        entry["udp"] = true;
        entry["history"] = Json::array();
        return entry;
    };
    for (const Group& group : m_groups) {
        proxies[group.name] = groupEntry(group);
        all.push_back(group.name);
    }
    // GLOBAL is built for this reply alone and is not added to m_groups. It lists the groups first
    // and then the nodes, so without a recorded choice its "now" is the first group, or DIRECT if
    // there are no groups.
    Group global{"GLOBAL", "Selector", {}, false, {}, {}};
    for (const Group& group : m_groups)
        global.members.push_back(group.name);
    for (const Node& node : m_nodes)
        global.members.push_back(node.name);
    proxies["GLOBAL"] = groupEntry(global);
    all.push_back("GLOBAL");
    for (const Node& node : m_nodes) {
        Json entry = Json::object();
        entry["name"] = node.name;
        entry["type"] = node.type;
        entry["udp"] = node.udp;
        entry["alive"] = delayOf(node.name) > 0;
        entry["history"] = Json::array();
        proxies[node.name] = entry;
        all.push_back(node.name);
    }
    Json data = Json::object();
    data["proxies"] = proxies;
    data["all"] = all;
    return data;
}

// Follows each group's current member down to a node, putting every step in front. If "Proxy" uses
// "Auto" and "Auto" uses "n1", the result is "n1", "Auto", "Proxy". A target that is not a group
// gives a chain of itself alone, so the chain is never empty.
std::vector<std::string> ConfigModel::chainOf(const std::string& target, const DelayOf& delayOf) const {
    std::vector<std::string> chain{target};
    std::string current = target;
    // The limit ends the walk when groups lead back to each other, which fromConfig accepts. The
    // chain then has at most 17 entries.
    for (int depth = 0; depth < 16; ++depth) {
        const Group* next = group(current);
        if (!next)
            break;
        current = now(*next, delayOf);
        if (current.empty())
            break;
        chain.insert(chain.begin(), current);
    }
    return chain;
}

// Modes other than "direct" and "global" go by the rules, and the first matching rule wins.
ConfigModel::Route ConfigModel::route(const std::string& host, const DelayOf& delayOf) const {
    Route route;
    if (m_mode == "direct") {
        route.rule = {"Match", "", "DIRECT"};
    } else if (m_mode == "global") {
        route.rule = {"Match", "", "GLOBAL"};
        const auto selected = m_selected.find("GLOBAL");
        route.chains = {selected != m_selected.end() ? selected->second : std::string("DIRECT"), "GLOBAL"};
        return route;
    } else {
        // Stands when no rule matches.
        route.rule = {"Match", "", "DIRECT"};
        for (const Rule& rule : m_rules) {
            // Only the host name is looked at, so types such as IPCIDR, GeoIP and GeoSite are
            // passed over. The dot put before a suffix keeps "a.com" from matching "ba.com", while
            // "x.a.com" and "a.com" itself match.
            const bool matches =
                rule.type == "Match" || (rule.type == "Domain" && host == rule.payload) ||
                (rule.type == "DomainSuffix" &&
                 (host == rule.payload || endsWith(host, "." + rule.payload))) ||
                (rule.type == "DomainKeyword" && host.find(rule.payload) != std::string::npos);
            if (matches) {
                route.rule = rule;
                break;
            }
        }
    }
    route.chains = chainOf(route.rule.target, delayOf);
    // The front of the chain is where the walk ended, so a REJECT reached through groups counts as
    // well as one named by the rule.
    route.rejected = route.chains.front() == "REJECT";
    return route;
}

} // namespace fakecore
