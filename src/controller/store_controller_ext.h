#pragma once

#include "common/completer.h"
#include "models/config.h"

#include <QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

namespace velyn {

class AppController;
class DebouncedConfigSave;
class Preferences;

// Debounced saving of the settings document.
class StoreControllerExt {
public:
    struct Timings {
        // How long after the last of a burst of changes the document is saved.
        std::chrono::milliseconds saveDelay = std::chrono::milliseconds(600);
    };

    explicit StoreControllerExt(AppController& app);
    ~StoreControllerExt();

    // Saves the document as it is `saveDelay` after the last of a burst of calls. Every save that fails is
    // logged and told to the user, and the settings go back to the stored ones (see `saveAndReport`).
    void savePreferencesDebounce();
    // Saves the document as it is now, reporting a failure as the debounced save does.
    QCoro::Task<void> savePreferences();
    // Saves at once what a debounced save still holds back, then waits for the latest save to be stored,
    // `limit` at the most: the exit loses no change made just before it, and a store that does not answer
    // cannot hold the exit up.
    QCoro::Task<void> flushPendingSave(std::chrono::milliseconds limit);

    // The store the settings go to; the process-wide one unless set (tests give their own).
    void usePreferences(Preferences* store) { m_preferences = store; }
    // The document as the store holds it: the one loaded at the start, given when the controller is
    // attached; from then on each save that works keeps its own.
    void setStoredConfig(Config config) { m_stored = std::move(config); }
    // Set before the first save is asked for.
    void setTimings(Timings timings) { m_timings = timings; }

private:
    Preferences& store() const;
    QCoro::Task<void> saveAndReport(Config config, Completer<void> stored);

    AppController& m_app;
    Timings m_timings;
    std::unique_ptr<DebouncedConfigSave> m_save;
    // Completes once the latest save has been stored (or has failed).
    std::optional<Completer<void>> m_lastSave;
    Preferences* m_preferences = nullptr;
    std::optional<Config> m_stored;
};

} // namespace velyn
