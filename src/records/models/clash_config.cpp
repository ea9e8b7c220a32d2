/*
 * Reads parts of the core configuration from JSON with differing tolerance, and writes the enum
 * values back. The TUN, DNS and geo-data readers replace a part that does not read with its whole
 * default, while the two enum codecs refuse anything but text.
 */
#include "models/clash_config.h"

namespace velyn {

// The fallback is all or nothing: one field that does not read also drops the valid ones beside
// it.
Tun Tun::safeFormJson(const Json& json) {
    if (json.is_null())
        return Tun{};
    return fromJsonOr<Tun>(json, Tun{});
}

// Works on a copy, so the caller's settings keep their own routes; enable, device, stack and
// dnsHijack pass through unchanged.
Tun getRealTun(const Tun& tun, RouteMode /*routeMode*/) {
    Tun real = tun;
    real.autoRoute = true;
    real.routeAddress.clear();
    return real;
}

Dns Dns::safeDnsFromJson(const Json& json) {
    return fromJsonOr<Dns>(json, Dns{});
}

GeoXUrl GeoXUrl::safeFormJson(const Json& json) {
    if (json.is_null())
        return GeoXUrl{};
    return fromJsonOr<GeoXUrl>(json, GeoXUrl{});
}

namespace codec {

GroupType ProfileGroupType::read(const Json& json) {
    if (!json.is_string())
        detail::wrongType("group type text", json);
    return parseProfileGroupType(fromStd(json.get_ref<const std::string&>()));
}

Json ProfileGroupType::write(GroupType type) {
    switch (type) {
    case GroupType::Selector:
        return "select";
    case GroupType::URLTest:
        return "url-test";
    case GroupType::Fallback:
        return "fallback";
    case GroupType::LoadBalance:
        return "load-balance";
    case GroupType::Relay:
        return "relay";
    }
    // Reached only by a value that no case names; it is written as a selector.
    return "select";
}

// Tolerant of unknown names only: an unknown text gives always, but a number is refused.
FindProcessMode LenientFindProcessMode::read(const Json& json) {
    if (!json.is_string())
        detail::wrongType("string", json);
    return enumFromName<FindProcessMode>(std::string_view(json.get_ref<const std::string&>()))
        .value_or(FindProcessMode::always);
}

Json LenientFindProcessMode::write(FindProcessMode mode) {
    return enumToJson(mode);
}

} // namespace codec

// The codecs and text forms of the records declared in clash_config.h, compiled once here.
VELYN_INSTANTIATE_RECORD(Tun)
VELYN_INSTANTIATE_RECORD(FallbackFilter)
VELYN_INSTANTIATE_RECORD(Dns)
VELYN_DEFINE_LARGE_RECORD(Dns)
VELYN_INSTANTIATE_RECORD(GeoXUrl)
VELYN_INSTANTIATE_RECORD(ProxyGroup)
VELYN_INSTANTIATE_RECORD(ClashConfig)
VELYN_DEFINE_LARGE_RECORD(ClashConfig)

} // namespace velyn
