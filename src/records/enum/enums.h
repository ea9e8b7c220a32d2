#pragma once

#include "enum/enum_support.h"

#include <QColor>

#include <optional>

// The closed sets of values shared by the records, the core protocol, the settings document, the database
// and the screens. Unless noted, a value is stored under its name exactly as written here.

namespace velyn {

VELYN_ENUM(GroupType, Selector, URLTest, Fallback, LoadBalance, Relay)
VELYN_ENUM(Mode, rule, global, direct)
VELYN_ENUM(LogLevel, debug, info, warning, error, silent)
VELYN_ENUM(TrafficUnit, B, KB, MB, GB, TB)
VELYN_ENUM(ProxiesSortType, none, delay, name)
VELYN_ENUM(TunStack, gvisor, system, mixed)
VELYN_ENUM(AccessControlMode, acceptSelected, rejectSelected)
VELYN_ENUM(AccessSortType, none, name, time)
VELYN_ENUM(ResultType, success, error)
VELYN_ENUM(CoreEventType, log, delay, request, loaded, crash)
VELYN_ENUM(FindProcessMode, always, off)
VELYN_ENUM(ProxiesType, tab, list)
VELYN_ENUM(ProxiesLayout, loose, standard, tight)
VELYN_ENUM(ProxyCardType, expand, shrink, min)
VELYN_ENUM(DnsMode, normal, fakeIp, redirHost, hosts)
VELYN_ENUM(ExternalControllerStatus, close, open)
VELYN_ENUM(KeyboardModifier, alt, capsLock, control, fn, meta, shift)
VELYN_ENUM(HotAction, start, view, mode, proxy, tun)
VELYN_ENUM(ProxiesIconStyle, none, standard, icon)
VELYN_ENUM(RouteMode, bypassPrivate, config)
VELYN_ENUM(DashboardWidget, networkSpeed, outboundModeV2, outboundMode, trafficUsage, networkDetection, tunButton,
           vpnButton, systemProxyButton, intranetIp, memoryInfo)
VELYN_ENUM(GeodataLoader, standard, memconservative)
VELYN_ENUM(OverwriteType, standard, script)
VELYN_ENUM(RestoreStrategy, compatible, override)
VELYN_ENUM(RuleScene, added, disabled, custom)

// Enumerations that are never stored; only the listed values are in use.
VELYN_ENUM(SupportPlatform, macOS)
VELYN_ENUM(ViewMode, mobile, laptop, desktop)
VELYN_ENUM(ProfileType, url, file)
VELYN_ENUM(ChipType, action, delete_)
VELYN_ENUM(CommonCardType, plain, filled)
VELYN_ENUM(AuthorizeCode, none, success, error)
VELYN_ENUM(FunctionTag, updateGroups, changeProxy, savePreferences, applyProfile, updateConfig, checkIp,
           loadedProvider, updateDelay, autoLaunch)
VELYN_ENUM(PageLabel, dashboard, proxies, profiles)
VELYN_ENUM(LoadingTag, profiles, proxies)
VELYN_ENUM(CoreStatus, connecting, connected, disconnected)

// Stored forms that differ from the names.
const std::array<Json, 2>& velynEnumStored(ResultType);
const std::array<Json, 4>& velynEnumStored(DnsMode);
const std::array<Json, 2>& velynEnumStored(ExternalControllerStatus);

// The group type of a configuration text ("url-test", "select", ...); anything else fails.
GroupType parseProfileGroupType(const QString& text);

// The names of the group types, in declaration order: a member of a group whose type is one of these is
// itself a group.
const QStringList& groupTypeValueList();

// Group types whose current node the core chooses itself.
constexpr bool isComputedSelected(GroupType type) {
    return type == GroupType::URLTest || type == GroupType::Fallback;
}

// The colour of a log line on screen; none for the normal text colour.
std::optional<QColor> logLevelColor(LogLevel level);

// Layout class of a view of the given width.
ViewMode viewModeForWidth(double width);

} // namespace velyn
