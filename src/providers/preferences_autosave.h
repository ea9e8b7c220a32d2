#pragma once

#include "common/throttle.h"
#include "models/config.h"
#include "providers/state_container.h"

#include <chrono>
#include <functional>
#include <memory>

namespace velyn {

// Saves the whole settings document whenever any piece of it changes: one save, `delay` after the last
// change of a burst, with the document as it is then. A change to an equal value is no change and saves
// nothing. Must not outlive the container.
class PreferencesAutosave {
public:
    // Writes the document to the preferences store; its outcome is not examined.
    using Saver = std::function<void(const Config&)>;

    static constexpr std::chrono::milliseconds kDelay{600};

    PreferencesAutosave(ProviderContainer& container, Saver saver, Debouncer& debouncer = velyn::debouncer(),
                        std::chrono::milliseconds delay = kDelay);
    PreferencesAutosave(const PreferencesAutosave&) = delete;
    PreferencesAutosave& operator=(const PreferencesAutosave&) = delete;

    // Asks for a save through the shared debouncer (tag `savePreferences`); also used when the window is
    // minimised.
    void savePreferencesDebounce();

private:
    ProviderContainer& m_container;
    Saver m_saver;
    Debouncer& m_debouncer;
    std::chrono::milliseconds m_delay;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // a pending save after this is gone does nothing
    Subscription m_subscription;
};

} // namespace velyn
