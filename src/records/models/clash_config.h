#pragma once

#include "enum/enums.h"
#include "models/record.h"

#include <QList>
#include <QString>

#include <optional>

// The part of the proxy core's configuration that the client owns. Keys are the core's kebab-case
// configuration keys.

namespace velyn {

// The core's virtual network adapter.
struct Tun {
    bool enable = false;
    QString device = QStringLiteral("Velyn");
    bool autoRoute = false;
    TunStack stack = TunStack::mixed;
    QList<QString> dnsHijack{QStringLiteral("any:53")};
    QList<QString> routeAddress;

    // Never fails: no object, or one that does not read, gives the default.
    static Tun safeFormJson(const Json& json);

    VELYN_RECORD(Tun, VELYN_FIELD(enable), VELYN_FIELD(device), VELYN_FIELD_KEY(autoRoute, "auto-route"),
                 VELYN_FIELD(stack), VELYN_FIELD_KEY(dnsHijack, "dns-hijack"),
                 VELYN_FIELD_KEY(routeAddress, "route-address"))
};
VELYN_EXTERN_RECORD(Tun)

// The TUN settings as the core is to run them: routes set up automatically, no own route addresses. The
// route mode does not change the result.
Tun getRealTun(const Tun& tun, RouteMode routeMode);

struct FallbackFilter {
    bool geoip = true;
    QString geoipCode = QStringLiteral("CN");
    QList<QString> geosite{QStringLiteral("gfw")};
    QList<QString> ipcidr{QStringLiteral("240.0.0.0/4")};
    QList<QString> domain{QStringLiteral("+.google.com"), QStringLiteral("+.facebook.com"),
                          QStringLiteral("+.youtube.com")};

    VELYN_RECORD(FallbackFilter, VELYN_FIELD(geoip), VELYN_FIELD_KEY(geoipCode, "geoip-code"),
                 VELYN_FIELD(geosite), VELYN_FIELD(ipcidr), VELYN_FIELD(domain))
};
VELYN_EXTERN_RECORD(FallbackFilter)

// The core's DNS settings. A value of `nameserverPolicy` may list several servers separated by commas,
// blanks or semicolons.
struct Dns {
    bool enable = true;
    QString listen = QStringLiteral("0.0.0.0:1053");
    bool preferH3 = false;
    bool useHosts = true;
    bool useSystemHosts = true;
    bool respectRules = false;
    bool ipv6 = false;
    QList<QString> defaultNameserver{QStringLiteral("223.5.5.5")};
    DnsMode enhancedMode = DnsMode::fakeIp;
    QString fakeIpRange = QStringLiteral("198.18.0.1/16");
    QList<QString> fakeIpFilter{QStringLiteral("*.lan"), QStringLiteral("time.apple.com")};
    OrderedMap<QString, QString> nameserverPolicy{
        {QStringLiteral("www.baidu.com"), QStringLiteral("114.114.114.114")},
        {QStringLiteral("+.internal.example.com"), QStringLiteral("10.0.0.1")},
        {QStringLiteral("geosite:cn"), QStringLiteral("https://doh.pub/dns-query")},
    };
    QList<QString> nameserver{QStringLiteral("https://doh.pub/dns-query"),
                              QStringLiteral("https://dns.alidns.com/dns-query")};
    QList<QString> fallback{QStringLiteral("tls://8.8.4.4"), QStringLiteral("tls://1.1.1.1")};
    QList<QString> proxyServerNameserver{QStringLiteral("https://doh.pub/dns-query")};
    FallbackFilter fallbackFilter;

    // Never fails: an object that does not read (or none) gives the whole default.
    static Dns safeDnsFromJson(const Json& json);

    VELYN_LARGE_RECORD(Dns, VELYN_FIELD(enable), VELYN_FIELD(listen), VELYN_FIELD_KEY(preferH3, "prefer-h3"),
                 VELYN_FIELD_KEY(useHosts, "use-hosts"), VELYN_FIELD_KEY(useSystemHosts, "use-system-hosts"),
                 VELYN_FIELD_KEY(respectRules, "respect-rules"), VELYN_FIELD(ipv6),
                 VELYN_FIELD_KEY(defaultNameserver, "default-nameserver"),
                 VELYN_FIELD_KEY(enhancedMode, "enhanced-mode"),
                 VELYN_FIELD_KEY(fakeIpRange, "fake-ip-range"),
                 VELYN_FIELD_KEY(fakeIpFilter, "fake-ip-filter"),
                 VELYN_FIELD_KEY(nameserverPolicy, "nameserver-policy"), VELYN_FIELD(nameserver),
                 VELYN_FIELD(fallback), VELYN_FIELD_KEY(proxyServerNameserver, "proxy-server-nameserver"),
                 VELYN_FIELD_KEY(fallbackFilter, "fallback-filter"))
};
VELYN_EXTERN_RECORD(Dns)

// The download addresses of the four geo-data files. The keys also name the file kinds on the geo-data
// settings screen.
// The addresses are placeholders of one release folder until the product's own geo-data mirror is set.
struct GeoXUrl {
    QString mmdb = QStringLiteral("https://geodata.example.com/releases/latest/geoip.metadb");
    QString asn = QStringLiteral("https://geodata.example.com/releases/latest/GeoLite2-ASN.mmdb");
    QString geoip = QStringLiteral("https://geodata.example.com/releases/latest/geoip.dat");
    QString geosite = QStringLiteral("https://geodata.example.com/releases/latest/geosite.dat");

    // Never fails: no object, or one that does not read, gives the default.
    static GeoXUrl safeFormJson(const Json& json);

    VELYN_RECORD(GeoXUrl, VELYN_FIELD(mmdb), VELYN_FIELD(asn), VELYN_FIELD(geoip), VELYN_FIELD(geosite))
};
VELYN_EXTERN_RECORD(GeoXUrl)

namespace codec {
// A group type in the configuration's words ("select", "url-test", ...), in both directions.
struct ProfileGroupType {
    static GroupType read(const Json& json);
    static Json write(GroupType type);
};
} // namespace codec

// One proxy group in the core's configuration form. Note the key of `excludeFilter`: "expected-filter".
struct ProxyGroup {
    QString name;
    GroupType type = GroupType::Selector;
    std::optional<QList<QString>> proxies;
    std::optional<QList<QString>> use;
    std::optional<qint64> interval;
    std::optional<bool> lazy;
    std::optional<QString> url;
    std::optional<qint64> timeout;
    std::optional<qint64> maxFailedTimes;
    std::optional<QString> filter;
    std::optional<QString> excludeFilter;
    std::optional<QString> excludeType;
    std::optional<Json> expectedStatus;
    std::optional<bool> hidden;
    std::optional<QString> icon;

    VELYN_RECORD(ProxyGroup, VELYN_FIELD_REQUIRED(name),
                 VELYN_FIELD_CODEC_REQUIRED(type, "type", codec::ProfileGroupType), VELYN_FIELD(proxies),
                 VELYN_FIELD(use),
                 VELYN_FIELD_CODEC(interval, "interval", codec::Truncating<std::optional<qint64>>),
                 VELYN_FIELD(lazy), VELYN_FIELD(url),
                 VELYN_FIELD_CODEC(timeout, "timeout", codec::Truncating<std::optional<qint64>>),
                 VELYN_FIELD_CODEC(maxFailedTimes, "max-failed-times",
                                   codec::Truncating<std::optional<qint64>>),
                 VELYN_FIELD(filter), VELYN_FIELD_KEY(excludeFilter, "expected-filter"),
                 VELYN_FIELD_KEY(excludeType, "exclude-type"),
                 VELYN_FIELD_KEY(expectedStatus, "expected-status"), VELYN_FIELD(hidden), VELYN_FIELD(icon))
};
VELYN_EXTERN_RECORD(ProxyGroup)

namespace codec {
// "tun", "dns" and "geox-url" of the core settings: when given, the value must be an object, which the
// part's never-failing reader then reads.
template <typename Part, Part (*safeRead)(const Json&)> struct SafePart {
    static Part read(const Json& json) {
        if (!json.is_object())
            detail::wrongType("object", json);
        return safeRead(json);
    }
    static Json write(const Part& part) { return toJson(part); }
};

// Process finding: a name outside the known ones reads as `always`.
struct LenientFindProcessMode {
    static FindProcessMode read(const Json& json);
    static Json write(FindProcessMode mode);
};
} // namespace codec

// The core settings that the client lays over every profile.
struct ClashConfig {
    qint64 mixedPort = 7890;
    qint64 socksPort = 0;
    qint64 port = 0;
    qint64 redirPort = 0;
    qint64 tproxyPort = 0;
    Mode mode = Mode::rule;
    bool allowLan = false;
    LogLevel logLevel = LogLevel::error;
    bool ipv6 = false;
    FindProcessMode findProcessMode = FindProcessMode::always;
    qint64 keepAliveInterval = 30;
    bool unifiedDelay = true;
    bool tcpConcurrent = true;
    Tun tun;
    Dns dns;
    GeoXUrl geoXUrl;
    GeodataLoader geodataLoader = GeodataLoader::memconservative;
    QList<ProxyGroup> proxyGroups;
    QList<QString> rule;
    std::optional<QString> globalUa;
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    OrderedMap<QString, QString> hosts;

    VELYN_LARGE_RECORD(ClashConfig, VELYN_FIELD_CODEC(mixedPort, "mixed-port", codec::Truncating<qint64>),
                 VELYN_FIELD_CODEC(socksPort, "socks-port", codec::Truncating<qint64>),
                 VELYN_FIELD_CODEC(port, "port", codec::Truncating<qint64>),
                 VELYN_FIELD_CODEC(redirPort, "redir-port", codec::Truncating<qint64>),
                 VELYN_FIELD_CODEC(tproxyPort, "tproxy-port", codec::Truncating<qint64>), VELYN_FIELD(mode),
                 VELYN_FIELD_KEY(allowLan, "allow-lan"), VELYN_FIELD_KEY(logLevel, "log-level"),
                 VELYN_FIELD(ipv6),
                 VELYN_FIELD_CODEC(findProcessMode, "find-process-mode", codec::LenientFindProcessMode),
                 VELYN_FIELD_CODEC(keepAliveInterval, "keep-alive-interval", codec::Truncating<qint64>),
                 VELYN_FIELD_KEY(unifiedDelay, "unified-delay"),
                 VELYN_FIELD_KEY(tcpConcurrent, "tcp-concurrent"),
                 VELYN_FIELD_CODEC(tun, "tun", codec::SafePart<Tun, &Tun::safeFormJson>),
                 VELYN_FIELD_CODEC(dns, "dns", codec::SafePart<Dns, &Dns::safeDnsFromJson>),
                 VELYN_FIELD_CODEC(geoXUrl, "geox-url", codec::SafePart<GeoXUrl, &GeoXUrl::safeFormJson>),
                 VELYN_FIELD_KEY(geodataLoader, "geodata-loader"),
                 VELYN_FIELD_KEY(proxyGroups, "proxy-groups"), VELYN_FIELD(rule),
                 VELYN_FIELD_KEY(globalUa, "global-ua"),
                 VELYN_FIELD_KEY(externalController, "external-controller"), VELYN_FIELD(hosts))
};
VELYN_EXTERN_RECORD(ClashConfig)

// A copy of the settings with one field of their TUN settings replaced.
template <typename Member, typename Value>
ClashConfig withTun(ClashConfig config, Member Tun::*member, Value&& value) {
    config.tun.*member = std::forward<Value>(value);
    return config;
}

} // namespace velyn
