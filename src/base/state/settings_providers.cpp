/*
 * Defines the providers for the pieces of the settings document and moves whole documents in and
 * out of them. `buildConfigOverrides` gives a new container its start values, `setConfig` replaces
 * the values in a running one, and `configProvider` joins the pieces again for readers and
 * listeners. All three must cover the same eleven pieces: a field missing from one of them would
 * be lost on load, on replacement or on save. A provider is identified by its address, so these
 * definitions are also the keys under which containers hold the state.
 */
#include "state/settings_providers.h"

namespace velyn {

namespace {
using enum Lifetime;
} // namespace

// Without a stored document each piece starts from its record's defaults. The window's geometry is kept
// even when nothing watches it, so that a resize is never lost.
const NotifierProvider<AppSetting> appSettingProvider{QStringLiteral("appSettingProvider"), autoDispose};
const NotifierProvider<WindowSetting> windowSettingProvider{QStringLiteral("windowSettingProvider"), kept};
const NotifierProvider<VpnSetting> vpnSettingProvider{QStringLiteral("vpnSettingProvider"), autoDispose};
const NotifierProvider<NetworkSetting> networkSettingProvider{QStringLiteral("networkSettingProvider"),
                                                              autoDispose};
const NotifierProvider<ThemeSetting> themeSettingProvider{QStringLiteral("themeSettingProvider"),
                                                          autoDispose};
// The state is an optional whose default is empty, so no profile is current until one is set.
const NotifierProvider<CurrentProfileId> currentProfileIdProvider{QStringLiteral("currentProfileIdProvider"),
                                                                  autoDispose};
const NotifierProvider<DavSetting> davSettingProvider{QStringLiteral("davSettingProvider"), autoDispose};
const NotifierProvider<OverrideDns> overrideDnsProvider{QStringLiteral("overrideDnsProvider"), autoDispose};
const NotifierProvider<HotKeyActions> hotKeyActionsProvider{QStringLiteral("hotKeyActionsProvider"),
                                                            autoDispose};
const NotifierProvider<ProxiesStyleSetting> proxiesStyleSettingProvider{
    QStringLiteral("proxiesStyleSettingProvider"), autoDispose};
const NotifierProvider<PatchClashConfig> patchClashConfigProvider{QStringLiteral("patchClashConfigProvider"),
                                                                  autoDispose};

// While observed, this keeps all eleven pieces alive, the auto-disposed ones included; when it is
// dropped, it releases them.
const Provider<Config> configProvider{QStringLiteral("configProvider"), autoDispose, [](Ref& ref) {
                                          // Field by field, in the order of the document's fields.
                                          Config config;
                                          // Each `watch` both reads a piece and ties the document
                                          // to it; a plain `read` would leave the document stale
                                          // after that piece changes.
                                          config.currentProfileId = ref.watch(currentProfileIdProvider);
                                          config.overrideDns = ref.watch(overrideDnsProvider);
                                          config.hotKeyActions = ref.watch(hotKeyActionsProvider);
                                          config.appSettingProps = ref.watch(appSettingProvider);
                                          config.davProps = ref.watch(davSettingProvider);
                                          config.networkProps = ref.watch(networkSettingProvider);
                                          config.vpnProps = ref.watch(vpnSettingProvider);
                                          config.themeProps = ref.watch(themeSettingProvider);
                                          config.proxiesStyleProps = ref.watch(proxiesStyleSettingProvider);
                                          config.windowProps = ref.watch(windowSettingProvider);
                                          config.patchClashConfig = ref.watch(patchClashConfigProvider);
                                          return config;
                                      }};

// The container keeps these overrides for its whole life. An auto-disposed piece that is dropped
// and then used again starts from the value given here, not from the one it last held.
std::vector<Override> buildConfigOverrides(const Config& config) {
    return {
        appSettingProvider.overrideWithValue(config.appSettingProps),
        windowSettingProvider.overrideWithValue(config.windowProps),
        vpnSettingProvider.overrideWithValue(config.vpnProps),
        networkSettingProvider.overrideWithValue(config.networkProps),
        themeSettingProvider.overrideWithValue(config.themeProps),
        currentProfileIdProvider.overrideWithValue(config.currentProfileId),
        davSettingProvider.overrideWithValue(config.davProps),
        overrideDnsProvider.overrideWithValue(config.overrideDns),
        hotKeyActionsProvider.overrideWithValue(config.hotKeyActions),
        proxiesStyleSettingProvider.overrideWithValue(config.proxiesStyleProps),
        patchClashConfigProvider.overrideWithValue(config.patchClashConfig),
    };
}

// Each `setState` runs through the graph before the next one starts. If the document is listened
// to and three pieces differ, its listeners hear three times, the first two with a mix of new and
// old pieces; the debounce in `PreferencesAutosave` is what gathers such a burst.
void setConfig(ProviderContainer& container, const Config& config) {
    // `notifier` builds a piece that does not exist yet, so values reach pieces nobody has read.
    container.notifier(appSettingProvider).setState(config.appSettingProps);
    container.notifier(windowSettingProvider).setState(config.windowProps);
    container.notifier(vpnSettingProvider).setState(config.vpnProps);
    container.notifier(networkSettingProvider).setState(config.networkProps);
    container.notifier(themeSettingProvider).setState(config.themeProps);
    container.notifier(currentProfileIdProvider).setState(config.currentProfileId);
    container.notifier(davSettingProvider).setState(config.davProps);
    container.notifier(overrideDnsProvider).setState(config.overrideDns);
    container.notifier(hotKeyActionsProvider).setState(config.hotKeyActions);
    container.notifier(proxiesStyleSettingProvider).setState(config.proxiesStyleProps);
    container.notifier(patchClashConfigProvider).setState(config.patchClashConfig);
}

} // namespace velyn
