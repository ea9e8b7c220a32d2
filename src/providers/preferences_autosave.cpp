/*
 * Turns settings changes into debounced saves; the document is read when the delayed call runs,
 * not when it is requested.
 */
#include "providers/preferences_autosave.h"

#include "providers/settings_providers.h"

namespace velyn {

PreferencesAutosave::PreferencesAutosave(ProviderContainer& container, Saver saver, Debouncer& debouncer,
                                         std::chrono::milliseconds delay)
    : m_container(container)
    , m_saver(std::move(saver))
    , m_debouncer(debouncer)
    , m_delay(delay)
    , m_subscription(container.listen(configProvider,
                                      [this](const Config&, const Config&) { savePreferencesDebounce(); })) {}

void PreferencesAutosave::savePreferencesDebounce() {
    m_debouncer.call(
        FunctionTag::savePreferences,
        [this, alive = std::weak_ptr<int>(m_alive)] {
            if (alive.lock())
                m_saver(m_container.read(configProvider));
        },
        m_delay);
}

} // namespace velyn
