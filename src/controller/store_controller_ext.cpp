#include "store_controller_ext.h"

#include "app_controller.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "common/future_ext.h"
#include "common/print.h"
#include "l10n/app_localizations.h"
#include "state/global_state.h"
#include "state/preferences_autosave.h"
#include "state_controller_ext.h"
#include "storage/preferences.h"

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

// A failed save leaves the settings on screen (and in force) ahead of the stored ones, so the user hears of
// it; every later save writes the whole document, so the first one that works stores them all.
QCoro::Task<void> StoreControllerExt::saveAndReport(Config config, Completer<void> stored) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    std::exception_ptr failure;
    try {
        co_await store().saveConfig(config);
    } catch (...) {
        failure = std::current_exception();
    }
    stored.complete();
    if (isOwnerGone(failure))
        std::rethrow_exception(failure);
    alive.check();
    if (!failure) {
        m_saveFailing = false;
        co_return;
    }
    commonPrint().log(QStringLiteral("savePreferences failed: ") + errorText(failure), LogLevel::error);
    if (std::exchange(m_saveFailing, true))
        co_return;
    globalState().showNotifier(appLocalizations().settingsSaveFailed());
}

QCoro::Task<void> StoreControllerExt::savePreferences() {
    const Config config = m_app.state().config();
    co_await store().saveConfig(config);
}

} // namespace velyn
