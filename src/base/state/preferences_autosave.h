#pragma once

#include "common/lifetime.h"
#include "common/throttle.h"
#include "models/config.h"
#include "state/state_container.h"

#include <chrono>
#include <functional>
#include <memory>

namespace velyn {

// The debounced save of the whole settings document (tag `savePreferences`): one save, `delay` after the
// last request of a burst, of the document as it is then. A request still pending when this object goes is
// dropped; the program's exit saves it first (`flush`).
class DebouncedConfigSave {
public:
    // The document as it is now.
    using Source = std::function<Config()>;
    // Writes the document to the preferences store; it reports its own outcome (the program's saver tells
    // the user of a failure), nothing here examines it.
    using Saver = std::function<void(const Config&)>;

    static constexpr std::chrono::milliseconds kDelay{600};

    // With a debouncer of its own.
    DebouncedConfigSave(Source current, Saver saver, std::chrono::milliseconds delay = kDelay);
    // Through `debouncer`, which must outlive this object.
    DebouncedConfigSave(Source current, Saver saver, Debouncer& debouncer, std::chrono::milliseconds delay = kDelay);
    DebouncedConfigSave(const DebouncedConfigSave&) = delete;
    DebouncedConfigSave& operator=(const DebouncedConfigSave&) = delete;

    void request();
    // Saves now what a request still holds back; false when nothing is pending.
    bool flush() { return m_debouncer.flush(FunctionTag::savePreferences); }

private:
    Source m_current;
    Saver m_saver;
    Debouncer m_ownDebouncer;
    Debouncer& m_debouncer;
    std::chrono::milliseconds m_delay;
    OwnerLifetime m_lifetime;
};

// Saves the whole settings document whenever any piece of it changes, through `DebouncedConfigSave`. A
// change to an equal value is no change and saves nothing. Must not outlive the container.
class PreferencesAutosave {
public:
    using Saver = DebouncedConfigSave::Saver;

    static constexpr std::chrono::milliseconds kDelay = DebouncedConfigSave::kDelay;

    PreferencesAutosave(ProviderContainer& container, Saver saver, std::chrono::milliseconds delay = kDelay);
    PreferencesAutosave(ProviderContainer& container, Saver saver, Debouncer& debouncer,
                        std::chrono::milliseconds delay = kDelay);
    PreferencesAutosave(const PreferencesAutosave&) = delete;
    PreferencesAutosave& operator=(const PreferencesAutosave&) = delete;

    // Asks for a save; also used when the window is minimised.
    void savePreferencesDebounce() { m_save.request(); }

private:
    DebouncedConfigSave m_save;
    Subscription m_subscription;
};

} // namespace velyn
