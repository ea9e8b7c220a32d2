/*
 * Turns changes of the joined settings document into debounced writes. The listener on
 * `configProvider` calls `request`, which hands the debouncer a callback; when that runs, it reads
 * the document afresh and passes it to the saver.
 */
#include "state/preferences_autosave.h"

#include "common/print.h"
#include "state/settings_providers.h"

namespace velyn {

// The reference binds to the member declared before it, so `request` and `flush` work alike with
// either debouncer.
DebouncedConfigSave::DebouncedConfigSave(Source current, Saver saver, std::chrono::milliseconds delay)
    : m_current(std::move(current))
    , m_saver(std::move(saver))
    , m_debouncer(m_ownDebouncer)
    , m_delay(delay) {}

DebouncedConfigSave::DebouncedConfigSave(Source current, Saver saver, Debouncer& debouncer,
                                         std::chrono::milliseconds delay)
    : m_current(std::move(current))
    , m_saver(std::move(saver))
    , m_debouncer(debouncer)
    , m_delay(delay) {}

void DebouncedConfigSave::request() {
    m_debouncer.call(
        FunctionTag::savePreferences,
        [this, alive = m_lifetime.watch()] {
            // A shared debouncer outlives this object, so the members may be touched only while
            // the lifetime stands.
            if (!alive.alive())
                return;
            // Runs from a timer: nothing may escape to the event loop.
            try {
                m_saver(m_current());
            } catch (...) {
                reportUnhandledError(QStringLiteral("savePreferences"), std::current_exception());
            }
        },
        m_delay);
}

// Listening keeps `configProvider` and the pieces it watches alive. `m_subscription` is declared
// after `m_save` and so ends first, before the object its callback uses.
PreferencesAutosave::PreferencesAutosave(ProviderContainer& container, Saver saver,
                                         std::chrono::milliseconds delay)
    : m_save([&container] { return container.read(configProvider); }, std::move(saver), delay)
    , m_subscription(
          container.listen(configProvider, [this](const Config&, const Config&) { m_save.request(); })) {}

PreferencesAutosave::PreferencesAutosave(ProviderContainer& container, Saver saver, Debouncer& debouncer,
                                         std::chrono::milliseconds delay)
    : m_save([&container] { return container.read(configProvider); }, std::move(saver), debouncer, delay)
    , m_subscription(
          container.listen(configProvider, [this](const Config&, const Config&) { m_save.request(); })) {}

} // namespace velyn
