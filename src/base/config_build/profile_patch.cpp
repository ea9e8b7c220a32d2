/*
 * Turns a profile's raw configuration into the one the core runs, by laying the user's settings
 * over it. ProfilePatcher edits the tree inside the given state in place, section by section, and
 * run() finally moves that tree out, so a patcher serves for one run. Some sections are merged key
 * by key, while "dns" may be replaced whole and "rules" is rebuilt with the user's rules first.
 * Sections of the wrong shape that the patch has to work on end the run with a ConfigShapeError.
 */
#include "config_build/profile_patch.h"

#include "common/extensions.h"
#include "common/worker_job.h"

#include <QRegularExpression>

#include <cmath>

namespace velyn {

namespace {

const std::string kSystemDns = "system://";

[[noreturn]] void shapeError(const std::string& what) {
    throw ConfigShapeError("The profile's " + what);
}

std::string stdText(const QString& text) {
    return text.toStdString();
}

Json textList(const QList<QString>& texts) {
    Json list = Json::array();
    for (const QString& text : texts)
        list.push_back(stdText(text));
    return list;
}

template <typename E> std::string nameOf(E value) {
    return std::string(enumName(value));
}

// The object under `key`, an empty one put there when the key is absent or null.
Json& ensureObject(Json& parent, const std::string& key) {
    // Indexing inserts a null under a missing key, so absent and null take the same path. The
    // returned reference points into the parent's storage, and adding keys to the parent can
    // invalidate it.
    Json& value = parent[key];
    if (value.is_null())
        value = Json::object();
    if (!value.is_object())
        shapeError("\"" + key + "\" is not a map");
    return value;
}

// A value that may list several entries separated by runs of commas, blanks and semicolons: the list of
// the entries when there are several, otherwise the text exactly as it was.
Json splitValueList(const QString& value) {
    static const QRegularExpression separators(QStringLiteral("[, ;]+"));
    const QStringList pieces = value.split(separators, Qt::SkipEmptyParts);
    if (pieces.size() > 1)
        return textList(pieces);
    return stdText(value);
}

// A port as the core's sniffer wants it: as text.
Json portText(const Json& port) {
    if (port.is_string())
        return port;
    if (port.is_number_float()) {
        const double real = port.get<double>();
        // A whole float loses its fraction, so 443.0 becomes "443", while 443.5 falls through to
        // dump(). The bound keeps the cast within the range of long long, outside which its result
        // would be undefined.
        if (std::isfinite(real) && real == std::trunc(real) && std::abs(real) < 1e18)
            return std::to_string(static_cast<long long>(real));
    }
    return port.dump();
}

class ProfilePatcher {
    // Must stay at or above the number of top-level keys that run() can add, now 25; with less
    // room the map could grow midway and copy the whole profile. Raise it when new keys would pass
    // it.
    static constexpr std::size_t kAddedKeysAtMost = 48;

public:
    explicit ProfilePatcher(MakeRealProfileState& state)
        : m_state(state)
        , m_patch(state.realPatchConfig)
        , m_config(state.rawConfig) {
        if (m_config.is_null())
            m_config = Json::object();
        if (!m_config.is_object())
            shapeError("configuration is not a map");
        // Comes after the shape check because get_ref throws the JSON library's own error when the
        // value is not an object.
        makeRoomForAddedKeys();
    }

    // The order matters in places: "profile" is made a map before a key is set in it, and dns()
    // precedes systemDns() because it may replace the whole section, which would drop a server
    // appended earlier.
    Json run() {
        controllerAndInterface();
        generalSwitches();
        ports();
        modes();
        tun();
        m_config["geodata-loader"] = nameOf(m_patch.geodataLoader);
        snifferPorts();
        ensureObject(m_config, "profile");
        providerPaths("proxy-providers", "proxies");
        providerPaths("rule-providers", "rules");
        m_config["profile"]["store-selected"] = false;
        m_config["geox-url"] = toJson(m_patch.geoXUrl);
        m_config["global-ua"] = stdText(m_patch.globalUa.value_or(m_state.defaultUA));
        hosts();
        dns();
        systemDns();
        rules();
        // m_config is a reference, so a plain return would copy the whole tree. The move leaves
        // the state's configuration emptied out.
        return std::move(m_config);
    }

private:
    // A map that grows copies every value it holds (its keys cannot be moved), and this one holds the whole
    // profile: it is moved once, value by value, into one with room for every key the patch adds.
    void makeRoomForAddedKeys() {
        auto& entries = m_config.get_ref<Json::object_t&>();
        Json::object_t roomy;
        roomy.reserve(entries.size() + kAddedKeysAtMost);
        // The keys come from an existing map and are already unique, so appending straight to the
        // underlying container can skip the search for duplicates.
        for (auto& [key, value] : entries)
            roomy.Json::object_t::Container::emplace_back(key, std::move(value));
        entries.swap(roomy);
    }

    void controllerAndInterface() {
        for (const char* key : {"external-controller", "external-ui", "interface-name", "external-ui-url"})
            m_config[key] = "";
    }

    void generalSwitches() {
        m_config["tcp-concurrent"] = m_patch.tcpConcurrent;
        m_config["unified-delay"] = m_patch.unifiedDelay;
        m_config["ipv6"] = m_patch.ipv6;
        m_config["log-level"] = nameOf(m_patch.logLevel);
    }

    void ports() {
        // Zeroed first so that a profile without them gets "port" and "socks-port" ahead of the others.
        m_config["port"] = 0;
        m_config["socks-port"] = 0;
        m_config["keep-alive-interval"] = m_patch.keepAliveInterval;
        m_config["mixed-port"] = m_patch.mixedPort;
        // Assigning to a key that exists keeps its place in the map, so the zeros give way to the
        // real values without changing the order.
        m_config["port"] = m_patch.port;
        m_config["socks-port"] = m_patch.socksPort;
        m_config["redir-port"] = m_patch.redirPort;
        m_config["tproxy-port"] = m_patch.tproxyPort;
    }

    void modes() {
        m_config["find-process-mode"] = nameOf(m_patch.findProcessMode);
        m_config["allow-lan"] = m_patch.allowLan;
        m_config["mode"] = nameOf(m_patch.mode);
    }

    void tun() {
        // A merge: other keys in the profile's "tun" keep their values.
        Json& tun = ensureObject(m_config, "tun");
        const Tun& patch = m_patch.tun;
        tun["enable"] = patch.enable;
        tun["device"] = stdText(patch.device);
        tun["dns-hijack"] = textList(patch.dnsHijack);
        tun["stack"] = nameOf(patch.stack);
        tun["route-address"] = textList(patch.routeAddress);
        tun["auto-route"] = patch.autoRoute;
    }

    // Rewrites port lists only, so [80, 8443.0, "8080-8880"] becomes ["80", "8443", "8080-8880"].
    // A missing or null section stays as it is, and a protocol without a list of ports is passed
    // over.
    void snifferPorts() {
        const auto sniffer = m_config.find("sniffer");
        if (sniffer == m_config.end() || sniffer->is_null())
            return;
        if (!sniffer->is_object())
            shapeError("\"sniffer\" is not a map");
        const auto sniff = sniffer->find("sniff");
        if (sniff == sniffer->end() || sniff->is_null())
            return;
        if (!sniff->is_object())
            shapeError("\"sniffer.sniff\" is not a map");
        for (Json& protocol : *sniff) {
            if (!protocol.is_object())
                continue;
            const auto ports = protocol.find("ports");
            if (ports == protocol.end() || !ports->is_array())
                continue;
            for (Json& port : *ports)
                port = portText(port);
        }
    }

    // Gives each "http" provider that has an address a file name derived from that address,
    // replacing any path the profile set. The same address under the same profile and kind thus
    // leads to the same file, and a changed address to another name.
    void providerPaths(const char* section, const char* kind) {
        const auto providers = m_config.find(section);
        if (providers == m_config.end() || providers->is_null())
            return;
        if (!providers->is_object())
            shapeError("\"" + std::string(section) + "\" is not a map");
        const QString folder = providersFolder(kind);
        for (auto it = providers->begin(); it != providers->end(); ++it) {
            Json& provider = it.value();
            const std::string where = "\"" + std::string(section) + "." + it.key() + "\"";
            if (!provider.is_object())
                shapeError(where + " is not a map");
            const auto type = provider.find("type");
            if (type == provider.end() || *type != "http")
                continue;
            const auto url = provider.find("url");
            if (url == provider.end() || url->is_null())
                continue;
            if (!url->is_string())
                shapeError(where + " has a \"url\" that is not a text");
            provider["path"] = stdText(folder + toMd5(QString::fromStdString(url->get<std::string>())));
        }
    }

    // <profiles>/providers/<profile id>/<kind>/, the provider's file name following
    QString providersFolder(const char* kind) const {
        QString base = m_state.profilesPath;
        // Trailing slashes go first, so "/data/profiles//" with profile 7 and kind "rules" gives
        // "/data/profiles/providers/7/rules/". A lone "/" is not chopped to nothing.
        while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
            base.chop(1);
        return base + QStringLiteral("/providers/") + QString::number(m_state.profileId) + QLatin1Char('/') +
               QLatin1String(kind) + QLatin1Char('/');
    }

    void hosts() {
        Json& hosts = ensureObject(m_config, "hosts");
        // A name the profile also maps takes the user's value; the profile's other hosts remain.
        for (const auto& [name, value] : m_patch.hosts)
            hosts[stdText(name)] = splitValueList(value);
    }

    void dns() {
        Json& dns = ensureObject(m_config, "dns");
        const auto enable = dns.find("enable");
        // Only the boolean true counts as enabled; a missing key or the text "true" does not.
        const bool profileDnsEnabled = enable != dns.end() && *enable == true;
        // The profile's section survives untouched only if it is enabled and the user does not
        // override it. In the other cases it is replaced whole, not merged.
        if (!m_state.overrideDns && profileDnsEnabled)
            return;

        // A copy, because the user's settings are read-only here and the system server may be
        // added for this run alone.
        Dns patch = m_patch.dns;
        if (!profileDnsEnabled)
            patch.nameserver.append(QString::fromStdString(kSystemDns));
        dns = toJson(patch);
        Json policy = Json::object();
        for (const auto& [name, value] : patch.nameserverPolicy)
            policy[stdText(name)] = splitValueList(value);
        // Overwrites the policy that toJson produced, so that values naming several servers become
        // lists.
        dns["nameserver-policy"] = std::move(policy);
    }

    void systemDns() {
        if (!m_state.appendSystemDns)
            return;
        // The list may be the profile's own or the one dns() wrote. In the second case the system
        // server can already be in it, hence the search before appending.
        Json& nameservers = m_config["dns"]["nameserver"];
        if (nameservers.is_null())
            nameservers = Json::array();
        if (!nameservers.is_array())
            shapeError("\"dns.nameserver\" is not a list");
        bool present = false;
        for (const Json& server : nameservers) {
            if (!server.is_string())
                shapeError("\"dns.nameserver\" holds a server that is not a text");
            present = present || server == kSystemDns;
        }
        if (!present)
            nameservers.push_back(kSystemDns);
    }

    void rules() {
        Json profileRules = Json::array();
        if (const auto found = m_config.find("rules"); found != m_config.end()) {
            if (!found->is_null())
                profileRules = std::move(*found);
            // Erasing the key also makes the assignment at the end add "rules" anew, after the
            // other top-level keys.
            m_config.erase(found);
        }
        if (!profileRules.is_array())
            shapeError("\"rules\" is not a list");
        // Checked before addedRuleTexts(), whose search reads each profile rule as a string and
        // would otherwise fail with the JSON library's error.
        for (const Json& rule : profileRules)
            if (!rule.is_string())
                shapeError("\"rules\" holds a rule that is not a text");

        Json rules = Json::array();
        // The user's rules go ahead of the profile's because Clash applies the first rule that
        // matches.
        for (const QString& added : addedRuleTexts(profileRules))
            rules.push_back(stdText(added));
        for (Json& rule : profileRules)
            rules.push_back(std::move(rule));
        m_config["rules"] = std::move(rules);
    }

    // The user's rules; those that send traffic to "MATCH" (in any case) go where the profile's own final
    // MATCH rule sends it, when the profile has one.
    QList<QString> addedRuleTexts(const Json& profileRules) const {
        QList<QString> texts;
        QList<std::optional<ParsedRule>> parsed;
        bool targetsMatch = false;
        for (const Rule& rule : m_state.addedRules) {
            // Both lists grow together, so an index means the same rule in each; a line that does
            // not parse holds an empty place.
            texts.append(rule.value);
            parsed.append(parsedOrNone(rule.value));
            targetsMatch = targetsMatch || isMatchTarget(parsed.last());
        }
        if (!targetsMatch)
            return texts;
        const std::optional<QString> matchTarget = profileMatchTarget(profileRules);
        if (!matchTarget)
            return texts;
        // With a profile ending in "MATCH,Proxy", the added "DOMAIN,example.com,MATCH" becomes
        // "DOMAIN,example.com,Proxy". Rules with other targets keep their exact text.
        for (qsizetype i = 0; i < texts.size(); ++i)
            if (isMatchTarget(parsed[i]))
                texts[i] = with(*parsed[i], &ParsedRule::ruleTarget, matchTarget).value();
        return texts;
    }

    // A line that does not parse as a rule cannot send traffic anywhere special; it is kept as it is.
    static std::optional<ParsedRule> parsedOrNone(const QString& line) {
        try {
            return ParsedRule::parseString(line);
        } catch (const RuleFormatError&) {
            return std::nullopt;
        }
    }

    static bool isMatchTarget(const std::optional<ParsedRule>& rule) {
        // Looks at the target, not the action: "MATCH,Proxy" does not qualify.
        return rule && rule->ruleTarget && rule->ruleTarget->toUpper() == QLatin1String("MATCH");
    }

    // The target of the last MATCH rule of the profile that has one.
    static std::optional<QString> profileMatchTarget(const Json& profileRules) {
        // Searched from the end; a MATCH rule with an empty target is skipped and the search goes
        // on upwards.
        for (auto it = profileRules.rbegin(); it != profileRules.rend(); ++it) {
            const std::optional<ParsedRule> rule =
                parsedOrNone(QString::fromStdString(it->get<std::string>()));
            if (rule && rule->ruleAction == RuleAction::MATCH && rule->ruleTarget &&
                !rule->ruleTarget->isEmpty())
                return rule->ruleTarget;
        }
        return std::nullopt;
    }

    MakeRealProfileState& m_state;
    const ClashConfig& m_patch;
    // Refers to rawConfig inside the state, which must therefore outlive the patcher.
    Json& m_config;
};

} // namespace

Json makeRealProfile(MakeRealProfileState state) {
    return ProfilePatcher(state).run();
}

QCoro::Task<Json> makeRealProfileTask(MakeRealProfileState state) {
    // The lambda is mutable so that the captured state can be moved on instead of copied; this
    // also means the job can run only once.
    return runWorkerJob([state = std::move(state)]() mutable { return makeRealProfile(std::move(state)); });
}

// The codecs and text forms of the records declared in profile_patch.h, compiled once here.
VELYN_INSTANTIATE_RECORD(MakeRealProfileState)

} // namespace velyn
