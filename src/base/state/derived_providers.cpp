/*
 * Computes the values that views, tray, system proxy and core setup depend on, as a graph of
 * providers whose builders watch their inputs and return a plain value. Width leads to the view
 * mode and from there to the mobile flag and the overlay offset; the current profile leads to its
 * selections and on to the tray and the per-group lookups. Setup state joins one profile with its
 * script, added rules and DNS settings, and carries loading and failure along until the parts have
 * data. Builders that can return early watch all their inputs first, so a change in any of them
 * still reaches the result.
 */
#include "state/derived_providers.h"

#include "common/extensions.h"
#include "common/view_constants.h"
#include "state/app_state_providers.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"

#include <cmath>

namespace velyn {

namespace {

using enum Lifetime;

// Both width limits are inclusive: 600 is still mobile and 840 still laptop.
constexpr double kMobileMaxWidth = 600;
constexpr double kLaptopMaxWidth = 840;
constexpr double kOverlayTopOffset = 56;
constexpr qint64 kLastVersionWithoutHeader = 10;

// The checks run from narrow to wide and the first match wins, so 600.5 fails the first, passes
// the second and gives laptop. Zero or a negative width counts as mobile.
ViewMode viewModeOf(double width) {
    if (width <= kMobileMaxWidth)
        return ViewMode::mobile;
    if (width <= kLaptopMaxWidth)
        return ViewMode::laptop;
    return ViewMode::desktop; // also NaN, which compares false to everything
}

// Used as a projection of the run time: going from 1000 to 2000 still yields true, so a ticking
// run time does not disturb providers that only need to know whether the proxy runs. A run time of
// 0 counts as present.
bool isPresent(const std::optional<qint64>& runTime) {
    return runTime.has_value();
}

// An empty list gives a default sample, because the index of the last element would be -1.
Traffic newestSample(const FixedList<Traffic>& traffics) {
    return traffics.isEmpty() ? Traffic{} : traffics[traffics.size() - 1];
}

// A missing time stays missing and does not become 0, which would be a real instant. Milliseconds
// since the epoch do not depend on the time zone, so one instant written in two zones compares
// equal.
std::optional<qint64> millisOf(const std::optional<QDateTime>& time) {
    return time ? std::optional<qint64>(time->toMSecsSinceEpoch()) : std::nullopt;
}

} // namespace

UpdateParams updateParamsOf(const ClashConfig& config, RouteMode routeMode) {
    // Designated initialisers must follow the order in which the members are declared. A live core
    // setting added to the type has to be filled in here too, or it keeps its default.
    return UpdateParams{
        .tun = getRealTun(config.tun, routeMode),
        .mixedPort = config.mixedPort,
        .allowLan = config.allowLan,
        .findProcessMode = config.findProcessMode,
        .mode = config.mode,
        .logLevel = config.logLevel,
        .ipv6 = config.ipv6,
        .tcpConcurrent = config.tcpConcurrent,
        .externalController = config.externalController,
        .unifiedDelay = config.unifiedDelay,
    };
}

// ---- View ------------------------------------------------------------------------------------------------

const Provider<double> viewWidthProvider{QStringLiteral("viewWidthProvider"), kept,
                                         [](Ref& ref) { return ref.watch(viewSizeProvider).width(); }};

const Provider<ViewMode> viewModeProvider{QStringLiteral("viewModeProvider"), kept,
                                          [](Ref& ref) { return viewModeOf(ref.watch(viewWidthProvider)); }};

const Provider<bool> isMobileViewProvider{QStringLiteral("isMobileViewProvider"), kept, [](Ref& ref) {
                                              return ref.watch(viewModeProvider) == ViewMode::mobile;
                                          }};

// The difference is not clamped: a width of 1000 beside a side width of 200 gives 800.
const Provider<double> contentWidthProvider{
    QStringLiteral("contentWidthProvider"), autoDispose,
    [](Ref& ref) { return ref.watch(viewWidthProvider) - ref.watch(sideWidthProvider); }};

const Provider<double> overlayTopOffsetProvider{
    QStringLiteral("overlayTopOffsetProvider"), autoDispose, [](Ref& ref) {
        const bool mobile = ref.watch(isMobileViewProvider);
        // The limit itself is excluded: in the mobile view version 10 keeps the offset of 56, and
        // version 11 adds the header height to it.
        const bool belowHeader = ref.watch(versionProvider) > kLastVersionWithoutHeader && mobile;
        return belowHeader ? kOverlayTopOffset + kHeaderHeight : kOverlayTopOffset;
    }};

const Provider<DashboardState> dashboardStateProvider{
    QStringLiteral("dashboardStateProvider"), autoDispose, [](Ref& ref) {
        return DashboardState{
            .dashboardWidgets = ref.watch(appSettingProvider, &AppSettingProps::dashboardWidgets),
            .contentWidth = ref.watch(contentWidthProvider),
        };
    }};

// ---- Proxy -----------------------------------------------------------------------------------------------

const Provider<bool> isStartProvider{QStringLiteral("isStartProvider"), autoDispose,
                                     [](Ref& ref) { return ref.watch(runTimeProvider, &isPresent); }};

const Provider<GroupsState> currentGroupsStateProvider{
    QStringLiteral("currentGroupsStateProvider"), autoDispose, [](Ref& ref) {
        const Mode mode = ref.watch(patchClashConfigProvider, &ClashConfig::mode);
        // Global mode keeps every group: this is the list without selections, which a change of
        // selection alone leaves equal.
        const GroupsState unselected = ref.watch(
            groupsProvider, [](const QList<Group>& groups) { return GroupsState::of(groups, Mode::global); });
        // The mode is applied in a second step to the list already stripped of selections, so the
        // projection above does not depend on the mode.
        return GroupsState::of(unselected.value, mode);
    }};

const Provider<UpdateParams> updateParamsProvider{
    QStringLiteral("updateParamsProvider"), autoDispose, [](Ref& ref) {
        // The route mode is watched separately because it helps decide the TUN value but lives in
        // other settings. The projection below captures it by value, and a changed route mode
        // reruns the builder with a fresh projection.
        const RouteMode routeMode = ref.watch(networkSettingProvider, &NetworkProps::routeMode);
        return ref.watch(patchClashConfigProvider, [routeMode](const ClashConfig& config) {
            return updateParamsOf(config, routeMode);
        });
    }};

const Provider<ProxyState> proxyStateProvider{
    QStringLiteral("proxyStateProvider"), autoDispose, [](Ref& ref) {
        const bool isStart = ref.watch(runTimeProvider, &isPresent);
        const auto network = ref.watch(networkSettingProvider, [](const NetworkProps& props) {
            return VM2<bool, QList<QString>>{props.systemProxy, props.bypassDomain};
        });
        // The port the core took, not the setting: a changed port reaches the core after a quiet time or
        // with the next setup, and a system proxy that went ahead of it would point where nothing listens.
        // Before the core has taken any configuration the proxy is not started, and the setting stands in.
        const qint64 setting = ref.watch(patchClashConfigProvider, &ClashConfig::mixedPort);
        // If the setting moves to 7891 while the core still holds 7890, the port here stays 7890
        // until the core's own value changes.
        return ProxyState{
            .isStart = isStart,
            .systemProxy = network.a,
            .bassDomain = network.b,
            .port = ref.watch(coreMixedPortProvider).value_or(setting),
        };
    }};

const Provider<TrayState> trayStateProvider{
    QStringLiteral("trayStateProvider"), autoDispose, [](Ref& ref) {
        const bool isStart = ref.watch(runTimeProvider, &isPresent);
        const bool systemProxy = ref.watch(networkSettingProvider, &NetworkProps::systemProxy);
        // Port and TUN switch are the configured settings here, unlike the port in the proxy
        // state, which prefers what the core took, and unlike the TUN value in the live core
        // settings, which depends on the route mode.
        const auto core = ref.watch(patchClashConfigProvider, [](const ClashConfig& config) {
            return VM3<Mode, qint64, bool>{config.mode, config.mixedPort, config.tun.enable};
        });
        const auto app = ref.watch(appSettingProvider, [](const AppSettingProps& props) {
            return VM3<bool, std::optional<QString>, bool>{props.autoLaunch, props.locale,
                                                           props.showTrayTitle};
        });
        return TrayState{
            .mode = core.a,
            .port = core.b,
            .autoLaunch = app.a,
            .systemProxy = systemProxy,
            .tunEnable = core.c,
            .isStart = isStart,
            .locale = app.b,
            .brightness = ref.watch(systemBrightnessProvider),
            .groups = ref.watch(currentGroupsStateProvider).value,
            .selectedMap = ref.watch(selectedMapProvider),
            .showTrayTitle = app.c,
        };
    }};

const Provider<TrayTitleState> trayTitleStateProvider{
    QStringLiteral("trayTitleStateProvider"), autoDispose, [](Ref& ref) {
        const bool showTrayTitle = ref.watch(appSettingProvider, &AppSettingProps::showTrayTitle);
        // Only the last sample passes the projection, so older samples dropping out of the list do
        // not matter.
        return TrayTitleState{
            .traffic = ref.watch(trafficsProvider, &newestSample),
            .showTrayTitle = showTrayTitle,
        };
    }};

const ProviderFamily<QString, std::optional<QString>> realTestUrlProvider{
    QStringLiteral("realTestUrlProvider"), autoDispose,
    [](Ref& ref, const std::optional<QString>& preferred) {
        return takeFirstValid(preferred, {ref.watch(appSettingProvider).testUrl});
    }};

const Provider<VM3<bool, qint64, bool>> checkIpProvider{
    QStringLiteral("checkIpProvider"), autoDispose, [](Ref& ref) {
        // The counter is part of the result so that raising it alone makes a difference: (true, 3,
        // true) and (true, 4, true) are unequal, and dependants are told although both flags
        // stayed the same.
        return VM3<bool, qint64, bool>{
            ref.watch(initProvider),
            ref.watch(checkIpNumProvider),
            ref.watch(dashboardStateProvider,
                      [](const DashboardState& state) {
                          // Reduced to a yes or no, so adding, removing or moving other cards
                          // leaves this part equal.
                          return state.dashboardWidgets.contains(DashboardWidget::networkDetection);
                      }),
        };
    }};

const Provider<VM2<bool, bool>> autoSetSystemDnsStateProvider{
    QStringLiteral("autoSetSystemDnsStateProvider"), autoDispose, [](Ref& ref) {
        const bool isStart = ref.watch(runTimeProvider, &isPresent);
        const bool realTunEnable = ref.watch(realTunEnableProvider);
        // Both flags were watched before the && so that its short circuit cannot skip the TUN
        // input while the proxy is stopped. A running proxy without real TUN and with the setting
        // on gives (false, true).
        return VM2<bool, bool>{isStart && realTunEnable,
                               ref.watch(networkSettingProvider, &NetworkProps::autoSetSystemDns)};
    }};

const Provider<VM3<bool, qint64, ProxiesSortType>> needUpdateGroupsProvider{
    QStringLiteral("needUpdateGroupsProvider"), autoDispose, [](Ref& ref) {
        // Switching between two pages that are not the proxies page leaves the first part false,
        // while a raised counter changes the tuple even when page and sort type stay the same.
        return VM3<bool, qint64, ProxiesSortType>{
            ref.watch(currentPageLabelProvider, [](PageLabel page) { return page == PageLabel::proxies; }),
            ref.watch(sortNumProvider),
            ref.watch(proxiesStyleSettingProvider, &ProxiesStyleProps::sortType),
        };
    }};

// ---- Profiles and selections -----------------------------------------------------------------------------

const Provider<std::optional<Profile>> currentProfileProvider{
    QStringLiteral("currentProfileProvider"), autoDispose, [](Ref& ref) {
        const std::optional<qint64> id = ref.watch(currentProfileIdProvider);
        // The projection yields this one profile, so edits to other profiles leave the result
        // equal.
        return ref.watch(profilesProvider,
                         [id](const QList<Profile>& profiles) { return getProfile(profiles, id); });
    }};

const ProviderFamily<std::optional<Profile>, std::optional<qint64>> profileProvider{
    QStringLiteral("profileProvider"), autoDispose, [](Ref& ref, const std::optional<qint64>& id) {
        return ref.watch(profilesProvider,
                         [id](const QList<Profile>& profiles) { return getProfile(profiles, id); });
    }};

const Provider<OrderedMap<QString, QString>> selectedMapProvider{
    QStringLiteral("selectedMapProvider"), autoDispose, [](Ref& ref) {
        // Changes to other fields of the profile, such as its update time, leave the map equal and
        // stop here.
        return ref.watch(currentProfileProvider, [](const std::optional<Profile>& profile) {
            return profile ? profile->selectedMap : OrderedMap<QString, QString>{};
        });
    }};

const ProviderFamily<std::optional<QString>, QString> getProxyNameProvider{
    QStringLiteral("getProxyNameProvider"), autoDispose, [](Ref& ref, const QString& groupName) {
        // The group name is captured by copy because the parameter is a reference, which the
        // projection must not hold beyond this call.
        return ref.watch(selectedMapProvider, [groupName](const OrderedMap<QString, QString>& selections) {
            return selections.value(groupName);
        });
    }};

const ProviderFamily<std::optional<QString>, QString> getSelectedProxyNameProvider{
    QStringLiteral("getSelectedProxyNameProvider"), autoDispose,
    [](Ref& ref, const QString& groupName) -> std::optional<QString> {
        // Both the stored choice and the group are watched before the check for a missing group,
        // so a group that appears later brings the result up to date.
        const std::optional<QString> stored = ref.watch(getProxyNameProvider(groupName));
        const std::optional<Group> group = ref.watch(
            groupsProvider, [groupName](const QList<Group>& groups) { return getGroup(groups, groupName); });
        if (!group)
            return std::nullopt;
        // The stored name is only a proposal: the group decides what is in effect, and gets an
        // empty name when nothing is stored.
        return group->getCurrentSelectedName(stored.value_or(QString()));
    }};

// ---- Setup state -----------------------------------------------------------------------------------------

const ProviderFamily<AsyncValue<std::optional<Script>>, std::optional<qint64>> scriptProvider{
    QStringLiteral("scriptProvider"), autoDispose, [](Ref& ref, const std::optional<qint64>& id) {
        using Result = AsyncValue<std::optional<Script>>;
        const AsyncValue<QList<Script>> scripts = ref.watch(scriptsProvider);
        // The error is checked first, so it wins even if the value also holds a list.
        if (scripts.hasError())
            return Result::failure(scripts.error);
        if (!scripts.hasValue())
            return Result::loading();
        // Data holding no script is a finished answer, distinct from loading: an unknown
        // identifier ends up here.
        return Result::data(getScript(*scripts.value, id));
    }};

const ProviderFamily<AsyncValue<SetupState>, std::optional<qint64>> setupStateProvider{
    QStringLiteral("setupStateProvider"), autoDispose, [](Ref& ref, const std::optional<qint64>& id) {
        using Result = AsyncValue<SetupState>;
        const std::optional<Profile> profile = ref.watch(profileProvider(id));
        const Dns dns = ref.watch(patchClashConfigProvider, &ClashConfig::dns);
        // A profile without a script, or no profile at all, asks for the empty identifier. That
        // member too stays loading until the script list has arrived, so the setup state waits for
        // the scripts in every case.
        const auto script = ref.watch(scriptProvider(profile ? profile->scriptId : std::nullopt));
        const bool overrideDns = ref.watch(overrideDnsProvider);
        // Without an identifier there is no rule query to wait for, so an empty list stands ready
        // as data; a loading value would keep this member from ever finishing. The identifier is
        // fixed for each member, so the branch taken does not change.
        const auto addedRules =
            id ? ref.watch(addedRuleStreamProvider(*id)) : AsyncValue<QList<Rule>>::data({});

        // Failures come before loading: a failed script is reported at once even while the rules
        // are still on their way. If both failed, the script's error is the one passed on.
        if (script.hasError())
            return Result::failure(script.error);
        if (addedRules.hasError())
            return Result::failure(addedRules.error);
        if (!script.hasValue() || !addedRules.hasValue())
            return Result::loading();
        // An identifier whose profile is not in the list still gives data, with no update date and
        // the standard overwrite type. The update date is included so that a refreshed profile
        // gives a different state even when its other fields stayed the same.
        return Result::data(SetupState{
            .profileId = id,
            .profileLastUpdateDate = profile ? millisOf(profile->lastUpdateDate) : std::nullopt,
            .overwriteType = profile ? profile->overwriteType : OverwriteType::standard,
            .addedRules = *addedRules.value,
            .script = *script.value,
            .overrideDns = overrideDns,
            .dns = dns,
        });
    }};

// Bridges the gaps while a setup state loads or after it failed by repeating the last result.
// After a switch from profile 1 to profile 2 it therefore still returns the state of profile 1
// until that of profile 2 has loaded; the profile identifier inside the state tells which one it
// belongs to.
const Provider<std::optional<SetupState>> currentSetupStateProvider{
    QStringLiteral("currentSetupStateProvider"), autoDispose, [](DerivedRef<std::optional<SetupState>>& ref) {
        const std::optional<qint64> id = ref.watch(currentProfileIdProvider);
        const AsyncValue<SetupState> loaded = ref.watch(setupStateProvider(id));
        if (loaded.hasValue())
            return std::optional<SetupState>(*loaded.value);
        // The previous result is itself optional and wrapped in a further optional that is empty
        // on the first run; this flattens both cases to no state.
        return ref.previous().value_or(std::nullopt);
    }};

} // namespace velyn
