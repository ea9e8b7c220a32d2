// Temporary stand-ins for operations of other families that quick connect and the proxy-group operations
// use; the families' own definitions replace this file.

#include "common/client_identity.h"
#include "controller.h"
#include "controller_profiles.h"
#include "controller_setup.h"
#include "controller_state.h"
#include "providers/app_state_providers.h"
#include "providers/derived_providers.h"
#include "providers/profile_inputs.h"
#include "providers/settings_providers.h"

namespace velyn {

// Returns the list by value; changing it does not alter the provider's state.
QList<Group> StateControllerExt::groups() const {
    return m_app.ref().read(groupsProvider);
}

std::optional<Profile> StateControllerExt::currentProfile() const {
    return m_app.ref().read(currentProfileProvider);
}

QString StateControllerExt::getRealTestUrl() const {
    return m_app.ref().read(appSettingProvider).testUrl;
}

QString StateControllerExt::ua() const {
    return clientUserAgent();
}

// Inserts or replaces by id. With stored ids 1, 2, 3, putting id 2 swaps the entry in place and
// keeps the order, while id 4 goes to the end.
void ProfilesControllerExt::putProfile(const Profile& profile) {
    m_app.ref().notifier(profilesProvider).update([&profile](QList<Profile> profiles) {
        // Iterates by non-const reference because the match is overwritten inside the list.
        for (Profile& stored : profiles) {
            if (stored.id == profile.id) {
                stored = profile;
                // Returns at the first match, which also keeps the append below for unknown ids.
                return profiles;
            }
        }
        profiles.append(profile);
        return profiles;
    });
}

void SetupControllerExt::addCheckIp() {
    m_app.ref().notifier(checkIpNumProvider).add();
}

} // namespace velyn
