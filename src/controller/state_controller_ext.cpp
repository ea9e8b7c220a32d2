/*
 * Answers one-off questions about the current state by forwarding to providers through the
 * container of `m_app`. Only the setup parameters and the user agent are put together here, each
 * from more than one source.
 */
#include "state_controller_ext.h"

#include "app_controller.h"
#include "buildconfig.h"
#include "common/utils.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/global_state.h"
#include "state/settings_providers.h"

namespace velyn {

bool StateControllerExt::isStart() const {
    return m_app.ref().read(isStartProvider);
}

Config StateControllerExt::config() const {
    return m_app.ref().read(configProvider);
}

SetupParams StateControllerExt::setupParams() const {
    ProviderContainer& ref = m_app.ref();
    // No suspension point lies between the two reads, so the selection and the test address are
    // taken together.
    return SetupParams{ref.read(selectedMapProvider), ref.read(appSettingProvider).testUrl};
}

QString userAgentOf(const ClashConfig& patch, const QString& packageVersion) {
    // Unset and blank-only values both end up empty here and fall through to the package's agent;
    // " abc " gives "abc".
    const QString own = patch.globalUa.value_or(QString()).trimmed();
    if (!own.isEmpty())
        return own;
    return packageInfoUa(packageVersion).trimmed();
}

QString StateControllerExt::ua() const {
    QString version = globalState().packageInfo().version;
    if (version.isEmpty())
        version = QString::fromUtf8(build::version);
    return userAgentOf(m_app.ref().read(patchClashConfigProvider), version);
}

std::optional<Profile> StateControllerExt::currentProfile() const {
    // The result can be empty, so callers check it before use.
    return m_app.ref().read(currentProfileProvider);
}

QString StateControllerExt::getRealTestUrl() const {
    return m_app.ref().read(realTestUrlProvider(std::nullopt));
}

QList<Group> StateControllerExt::groups() const {
    return m_app.ref().read(groupsProvider);
}

bool StateControllerExt::isMobile() const {
    return m_app.ref().read(isMobileViewProvider);
}

} // namespace velyn
