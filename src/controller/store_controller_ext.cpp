#include "store_controller_ext.h"

#include "app_controller.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "common/future_ext.h"
#include "common/print.h"
#include "l10n/app_localizations.h"
#include "state/global_state.h"
#include "state/preferences_autosave.h"
#include "state/settings_providers.h"
#include "state_controller_ext.h"
#include "storage/preferences.h"

#include <QScopeGuard>

namespace velyn {

StoreControllerExt::StoreControllerExt(AppController& app)
    : m_app(app) {}

StoreControllerExt::~StoreControllerExt() = default;

Preferences& StoreControllerExt::store() const {
    return m_preferences ? *m_preferences : preferences();
}

void StoreControllerExt::savePreferencesDebounce() {
    if (!m_save) {
        m_save = std::make_unique<DebouncedConfigSave>(
            [this] { return m_app.state().config(); },
            [this](const Config& config) {
                Completer<void> stored;
                m_lastSave = stored;
                runDetached(saveAndReport(config, stored), QStringLiteral("savePreferences"));
            },
            m_timings.saveDelay);
    }
    m_save->request();
}

QCoro::Task<void> StoreControllerExt::flushPendingSave(std::chrono::milliseconds limit) {
    if (m_save)
        m_save->flush();
    if (!m_lastSave || m_lastSave->isCompleted())
        co_return;
    TimeoutOptions<void> bounded;
    bounded.timeout = limit;
    // The save goes on after the limit; only the wait for it ends.
    co_await withTimeout(m_lastSave->future(), std::move(bounded));
}

// A failed save is told every time, as each one undoes a change of the user's: the settings go back to
// the stored ones, on every screen and in force, unless a newer change has come meanwhile (its own save
// follows, and undoes both if it fails as well). Saving the stored document again then writes nothing.
QCoro::Task<void> StoreControllerExt::saveAndReport(Config config, Completer<void> stored) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    std::exception_ptr failure;
    try {
        co_await store().saveConfig(config);
    } catch (...) {
        failure = std::current_exception();
    }
    // A wait for the save (the exit's) ends once its outcome has been told and the settings put back.
    const auto done = qScopeGuard([stored]() mutable { stored.complete(); });
    if (isOwnerGone(failure))
        std::rethrow_exception(failure);
    alive.check();
    if (!failure) {
        m_stored = std::move(config);
        co_return;
    }
    commonPrint().log(QStringLiteral("savePreferences failed: ") + errorText(failure), LogLevel::error);
    globalState().showNotifier(appLocalizations().settingsSaveFailed());
    ProviderContainer& ref = m_app.ref();
    if (m_stored && ref.read(configProvider) == config)
        setConfig(ref, *m_stored);
}

QCoro::Task<void> StoreControllerExt::savePreferences() {
    Completer<void> stored;
    m_lastSave = stored;
    co_await saveAndReport(m_app.state().config(), stored);
}

} // namespace velyn
