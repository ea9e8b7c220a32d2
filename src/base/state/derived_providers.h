#pragma once

#include "models/core_protocol.h"
#include "models/profile.h"
#include "models/tuples.h"
#include "models/values.h"
#include "models/view_state.h"
#include "state/async_value.h"
#include "state/state_container.h"

#include <QString>

#include <optional>

// State computed from the notifiers: each is a pure function of the inputs it watches (some only through a
// projection, so that unrelated changes do not reach it), and tells its dependants only of a changed result.

namespace velyn {

// ---- View ------------------------------------------------------------------------------------------------

extern const Provider<double> viewWidthProvider;
// Up to 600 wide: mobile; up to 840: laptop; wider (or a width that is no number): desktop.
extern const Provider<ViewMode> viewModeProvider;
extern const Provider<bool> isMobileViewProvider;
extern const Provider<double> contentWidthProvider;
// The in-app message overlay's distance from the top: below the window header in the mobile view on
// systems after major version 10.
extern const Provider<double> overlayTopOffsetProvider;
extern const Provider<DashboardState> dashboardStateProvider;

// ---- Proxy -----------------------------------------------------------------------------------------------

// Whether the proxy runs (its run time is known).
extern const Provider<bool> isStartProvider;
// The groups of the outbound mode, without selections.
extern const Provider<GroupsState> currentGroupsStateProvider;
// The live core settings; only their ten fields reach it.
extern const Provider<UpdateParams> updateParamsProvider;
// What the system proxy follows: whether the proxy runs, the system-proxy setting and bypass domains, and
// the mixed port the core took (`coreMixedPortProvider`), falling back to the setting before the first.
extern const Provider<ProxyState> proxyStateProvider;
extern const Provider<TrayState> trayStateProvider;
extern const Provider<TrayTitleState> trayTitleStateProvider;
// The latency-test address in force: the argument when it is not blank, else the setting (both trimmed).
extern const ProviderFamily<QString, std::optional<QString>> realTestUrlProvider;
// (start-up finished, re-check counter, the dashboard shows the network detection card)
extern const Provider<VM3<bool, qint64, bool>> checkIpProvider;
// (the proxy runs with TUN really in force, the setting to set the system DNS)
extern const Provider<VM2<bool, bool>> autoSetSystemDnsStateProvider;
// (the proxies page is shown, re-sort counter, sort type)
extern const Provider<VM3<bool, qint64, ProxiesSortType>> needUpdateGroupsProvider;

// ---- Profiles and selections -----------------------------------------------------------------------------

extern const Provider<std::optional<Profile>> currentProfileProvider;
extern const ProviderFamily<std::optional<Profile>, std::optional<qint64>> profileProvider;
// The current profile's selections (group name -> node name); empty without a current profile.
extern const Provider<OrderedMap<QString, QString>> selectedMapProvider;
// The node stored for a group in the current profile's selections.
extern const ProviderFamily<std::optional<QString>, QString> getProxyNameProvider;
// The group's effective selection; none when no group has the name.
extern const ProviderFamily<std::optional<QString>, QString> getSelectedProxyNameProvider;

// ---- Setup state -----------------------------------------------------------------------------------------

// The script of an identifier, once the scripts have loaded; none for no or an unknown identifier.
extern const ProviderFamily<AsyncValue<std::optional<Script>>, std::optional<qint64>> scriptProvider;
// What a full setup of the core depends on, for one profile (none: no profile).
extern const ProviderFamily<AsyncValue<SetupState>, std::optional<qint64>> setupStateProvider;
// The last setup state loaded for the current profile; none until one has loaded.
extern const Provider<std::optional<SetupState>> currentSetupStateProvider;

// The live core settings from the patch configuration: TUN as the core is to run it and nine fields as
// they are.
UpdateParams updateParamsOf(const ClashConfig& config, RouteMode routeMode);

} // namespace velyn
