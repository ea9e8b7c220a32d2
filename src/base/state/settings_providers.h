#pragma once

#include "models/config.h"
#include "state/state_container.h"

#include <QList>

#include <optional>
#include <vector>

// The settings document, split into eleven independently watched pieces, and `configProvider`, which joins
// them back into the document. Writers change a piece with `setState` or `update` on its notifier;
// listeners hear of it only when the piece differs by value.

namespace velyn {

using AppSetting = Notifier<AppSettingProps>;
using WindowSetting = Notifier<WindowProps>;
using VpnSetting = Notifier<VpnProps>;
using NetworkSetting = Notifier<NetworkProps>;
using ThemeSetting = Notifier<ThemeProps>;
using CurrentProfileId = Notifier<std::optional<qint64>>;
using DavSetting = Notifier<std::optional<DAVProps>>;
using OverrideDns = Notifier<bool>;
using HotKeyActions = Notifier<QList<HotKeyAction>>;
using ProxiesStyleSetting = Notifier<ProxiesStyleProps>;
using PatchClashConfig = Notifier<ClashConfig>;

extern const NotifierProvider<AppSetting> appSettingProvider;
extern const NotifierProvider<WindowSetting> windowSettingProvider;
extern const NotifierProvider<VpnSetting> vpnSettingProvider;
extern const NotifierProvider<NetworkSetting> networkSettingProvider;
extern const NotifierProvider<ThemeSetting> themeSettingProvider;
extern const NotifierProvider<CurrentProfileId> currentProfileIdProvider;
extern const NotifierProvider<DavSetting> davSettingProvider;
extern const NotifierProvider<OverrideDns> overrideDnsProvider;
extern const NotifierProvider<HotKeyActions> hotKeyActionsProvider;
extern const NotifierProvider<ProxiesStyleSetting> proxiesStyleSettingProvider;
extern const NotifierProvider<PatchClashConfig> patchClashConfigProvider;

// The whole document as the eleven pieces hold it now.
extern const Provider<Config> configProvider;

// The start values of the eleven pieces, from the loaded document, in the order of the declarations above.
std::vector<Override> buildConfigOverrides(const Config& config);

// Sets the eleven pieces to the document's values, as `buildConfigOverrides` starts them; a piece that
// holds its value already tells nobody.
void setConfig(ProviderContainer& container, const Config& config);

} // namespace velyn
