#pragma once

#include "state/state_container.h"

#include <functional>

namespace velyn {

// Writes a true-or-false setting through its provider's notifier. `field` reaches the setting in the
// provider's record, const or not, so the same accessor can read it too: the network rows and the quick
// cards that switch one setting cannot drift apart on which field that is. The provider is a global one,
// so holding it by reference is safe.
template <typename P, typename Field>
std::function<void(ProviderContainer&, bool)> switchWriter(const P& provider, Field field) {
    return [&provider, field](ProviderContainer& container, bool enable) {
        container.notifier(provider).update([field, enable](typename P::State state) {
            field(state) = enable;
            return state;
        });
    };
}

} // namespace velyn
