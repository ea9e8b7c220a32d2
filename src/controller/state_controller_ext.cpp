#include "state_controller_ext.h"

#include "buildconfig.h"
#include "storage/app_path.h"
#include "common/detached.h"
#include "common/error_text.h"
#include "storage/file_ext.h"
#include "common/future_ext.h"
#include "desktop/picker.h"
#include "storage/preferences.h"
#include "common/print.h"
#include "common/utils.h"
#include "app_controller.h"
#include "core/core_tasks.h"
#include "l10n/app_localizations.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/preferences_autosave.h"
#include "state/settings_providers.h"
#include "state/global_state.h"

#include <QFile>

#include <stdexcept>

namespace velyn {

// ---- Getters --------------------------------------------------------------------------------------------

bool StateControllerExt::isStart() const {
    return m_app.ref().read(isStartProvider);
}

Config StateControllerExt::config() const {
    return m_app.ref().read(configProvider);
}

SetupParams StateControllerExt::setupParams() const {
    ProviderContainer& ref = m_app.ref();
    return SetupParams{ref.read(selectedMapProvider), ref.read(appSettingProvider).testUrl};
}

QString userAgentOf(const ClashConfig& patch, const QString& packageVersion) {
    const QString own = patch.globalUa.value_or(QString()).trimmed();
    if (!own.isEmpty())
        return own;
    return packageInfoUa(packageVersion).trimmed();
}

QString StateControllerExt::ua() const {
    QString version = globalState().packageInfo().version;
    if (version.isEmpty())
        version = QString::fromUtf8(build::version);
    return userAgentOf(m_app.ref().read(patchClashConfigProvider), version);
}

std::optional<Profile> StateControllerExt::currentProfile() const {
    return m_app.ref().read(currentProfileProvider);
}

QString StateControllerExt::getRealTestUrl() const {
    return m_app.ref().read(realTestUrlProvider(std::nullopt));
}

QList<Group> StateControllerExt::groups() const {
    return m_app.ref().read(groupsProvider);
}

bool StateControllerExt::isMobile() const {
    return m_app.ref().read(isMobileViewProvider);
}

// ---- Log ------------------------------------------------------------------------------------------------

void LogsControllerExt::addLog(const Log& log) {
    if (!m_app.hasRef())
        return;
    m_app.ref().notifier(logsProvider).addLogInPlace(log);
}

QCoro::Task<bool> exportLogsWith(QList<Log> logs, QString tempFilePath, Picker& picker) {
    // The prepared file holds every log line: written owner-only, and gone again whichever way the export
    // ends (saved, cancelled or failed at any step).
    std::exception_ptr failure;
    bool saved = false;
    try {
        QCoro::Task<QString> encoding = encodeLogsTask(std::move(logs));
        const QString text = co_await std::move(encoding);
        co_await FileExt::safeWriteAsString(tempFilePath, text);
        const QString fileName = logFile();
        const std::optional<QString> chosen = co_await picker.saveFileWithPath(fileName, tempFilePath);
        saved = chosen.has_value();
    } catch (...) {
        failure = std::current_exception();
    }
    QFile::remove(tempFilePath);
    if (failure)
        std::rethrow_exception(failure);
    co_return saved;
}

QCoro::Task<bool> LogsControllerExt::exportLogs() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    if (!m_picker)
        throw std::runtime_error("The logs cannot be exported: no save dialog is available");
    QList<Log> logs = m_app.ref().read(logsProvider).list();
    QString tempFilePath = co_await appPath().tempFilePath();
    alive.check();
    const bool saved = co_await exportLogsWith(std::move(logs), std::move(tempFilePath), *m_picker);
    alive.check();
    co_return saved;
}

// ---- Settings saving ------------------------------------------------------------------------------------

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

// ---- Back blocking --------------------------------------------------------------------------------------

void BackBlockControllExt::backBlock() {
    m_app.ref().notifier(backBlockProvider).setState(true);
}

void BackBlockControllExt::unBackBlock() {
    m_app.ref().notifier(backBlockProvider).setState(false);
}

} // namespace velyn
