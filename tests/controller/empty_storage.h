#pragma once

#include "state/async_value.h"
#include "state/profile_inputs.h"
#include "state/state_container.h"

#include <memory>
#include <vector>

namespace velyn::test {

// What storage would feed a container once it has read an empty database: no added rules for any profile.
// (The script list is a kept provider: set it with `markScriptsLoaded` on the container.)
inline std::vector<Override> emptyStorageOverrides() {
    return {addedRuleStreamProvider.overrideWith([](ProviderContainer&, const qint64&) {
        return std::make_unique<AddedRulesInput>(AsyncValue<QList<Rule>>::data({}));
    })};
}

inline void markScriptsLoaded(ProviderContainer& container) {
    container.notifier(scriptsProvider).setState(AsyncValue<QList<Script>>::data({}));
}

} // namespace velyn::test
