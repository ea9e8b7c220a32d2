// Temporary stand-ins for operations of other families that the setup family uses; they go when those
// families are merged.

#include "common/detached.h"
#include "common/throttle.h"
#include "controller.h"
#include "controller_core.h"
#include "controller_profiles.h"
#include "controller_proxies.h"
#include "core/core_controller.h"
#include "providers/app_state_providers.h"
#include "providers/derived_providers.h"
#include "providers/profile_inputs.h"
#include "providers/settings_providers.h"

namespace velyn {

QCoro::Task<bool> CoreControllerExt::tryStartCore() {
    co_return false;
}

QCoro::Task<Result<bool>> CoreControllerExt::_requestAdmin(bool enable) {
    m_app.ref().notifier(realTunEnableProvider).setState(false);
    co_return Result<bool>::success(enable);
}

QCoro::Task<void> ProxiesControllerExt::updateGroups() {
    ProviderContainer& ref = m_app.ref();
    QString testUrl = ref.read(appSettingProvider).testUrl;
    DelayMap delays = ref.read(delayDataSourceProvider);
    OrderedMap<QString, QString> selections = ref.read(selectedMapProvider);
    const ProxiesSortType sortType = ref.read(proxiesStyleSettingProvider).sortType;
    QCoro::Task<QList<Group>> loading = coreController().getProxiesGroups(
        std::move(testUrl), std::move(delays), std::move(selections), sortType);
    const QList<Group> groups = co_await std::move(loading);
    ref.notifier(groupsProvider).setState(groups);
}

QCoro::Task<void> ProxiesControllerExt::updateProviders() {
    const QList<ExternalProvider> providers = co_await coreController().getExternalProviders();
    m_app.ref().notifier(providersProvider).setState(providers);
}

void ProxiesControllerExt::updateGroupsDebounce() {
    debouncer().call(FunctionTag::updateGroups,
                     [this] { runDetached(updateGroups(), QStringLiteral("updateGroups")); });
}

void ProxiesControllerExt::updateCurrentGroupName(const QString& groupName) {
    std::optional<Profile> profile = m_app.ref().read(currentProfileProvider);
    if (!profile)
        return;
    profile->currentGroupName = groupName;
    m_app.profiles().putProfile(*profile);
}

void ProxiesControllerExt::setDelay(const Delay& delay) {
    m_app.ref().notifier(delayDataSourceProvider).setDelay(delay);
}

void ProfilesControllerExt::putProfile(const Profile& profile) {
    ProviderContainer& ref = m_app.ref();
    ref.notifier(profilesProvider).update([&profile](const QList<Profile>& profiles) {
        return copyAndAddProfile(profiles, profile).a;
    });
    if (!ref.read(currentProfileIdProvider))
        ref.notifier(currentProfileIdProvider).setState(profile.id);
}

} // namespace velyn
