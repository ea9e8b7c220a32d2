#pragma once

#include "yaml_json.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace fakecore {

// The running configuration as the stand-in understands it: the nodes, the groups with their members
// and selections, the providers and the rules of a Clash-format document.
class ConfigModel {
public:
    struct Node {
        std::string name;
        std::string type; // as the core reports it: "Shadowsocks", "Vmess", "Direct", ...
        bool udp = true;
    };
    struct Group {
        std::string name;
        std::string type; // "Selector", "URLTest", "Fallback", "LoadBalance", "Relay"
        std::vector<std::string> members;
        bool hidden = false;
        std::string icon;
        std::string testUrl;
    };
    struct Provider {
        std::string name;
        std::string type;        // "Proxy" or "Rule"
        std::string vehicleType; // "HTTP" or "File"
        std::string path;
        int count = 0;
        bool withSubscription = false;
    };
    struct Rule {
        std::string type; // "DomainSuffix", "Match", ...
        std::string payload;
        std::string target;
    };
    struct Route {
        Rule rule;
        std::vector<std::string> chains; // innermost node first, as the core lists them
        bool rejected = false;
    };

    using DelayOf = std::function<int(const std::string& node)>;

    // Builds the model from a parsed configuration; throws std::runtime_error on a shape it cannot use.
    static ConfigModel fromConfig(const Json& config);

    int mixedPort() const { return m_mixedPort; }
    const std::string& mode() const { return m_mode; }
    const std::string& logLevel() const { return m_logLevel; }

    // Applies the live settings of an update command.
    void applyUpdate(const Json& update);

    // Selects a node in a group; an error text when the group or the node is unknown.
    std::string select(const std::string& group, const std::string& node);
    void applySelections(const Json& selectedMap);

    bool hasNode(const std::string& name) const;
    std::vector<std::string> testedMembers() const; // members of URLTest and Fallback groups

    // The answer to "getProxies": {"proxies": {...}, "all": [...]}.
    Json proxiesData(const DelayOf& delayOf) const;

    // Which rule a connection to `host` matches and the chain of nodes it then takes.
    Route route(const std::string& host, const DelayOf& delayOf) const;

    const std::vector<Provider>& providers() const { return m_providers; }

    // What the stand-in runs, for the record the end-to-end scripts read: {"mixed-port", "mode",
    // "log-level", "rules" (each line as the configuration wrote it), "groups" (name to members),
    // "selected" (group to the node chosen in it)}.
    Json applied() const;
    const Provider* provider(const std::string& name) const;

private:
    std::string now(const Group& group, const DelayOf& delayOf) const;
    const Group* group(const std::string& name) const;
    std::vector<std::string> chainOf(const std::string& target, const DelayOf& delayOf) const;

    int m_mixedPort = 0; // none unless the configuration names one
    std::string m_mode = "rule";
    std::string m_logLevel = "info";
    void addNode(Node node);
    void addGroup(Group group);

    std::vector<Node> m_nodes;
    std::vector<Group> m_groups;
    // Positions by name: a large profile names thousands of nodes in its groups.
    std::unordered_map<std::string, std::size_t> m_nodeAt;
    std::unordered_map<std::string, std::size_t> m_groupAt;
    std::map<std::string, std::string> m_selected;
    std::vector<Provider> m_providers;
    std::vector<Rule> m_rules;
    std::vector<std::string> m_ruleLines; // as written, for the record
};

// The stand-in's view of "log-level": whether a line of `level` passes a setting of `setting`.
bool logLevelPasses(const std::string& level, const std::string& setting);

} // namespace fakecore
