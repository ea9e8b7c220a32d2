#pragma once

#include "models/clash_config.h"
#include "models/config.h"
#include "models/core_protocol.h"
#include "models/log.h"
#include "models/profile.h"
#include "models/proxy_group.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velyn {

class AppController;
class DebouncedConfigSave;
class Picker;

// Read-only getters over the state: each reads its provider once, without watching it. All throw before
// the controller is attached.
class StateControllerExt {
public:
    explicit StateControllerExt(AppController& app)
        : m_app(app) {}

    bool isStart() const;
    Config config() const;
    SetupParams setupParams() const;
    QString ua() const;
    std::optional<Profile> currentProfile() const;
    QString getRealTestUrl() const;
    QList<Group> groups() const;
    bool isMobile() const;

private:
    AppController& m_app;
};

// The user agent of subscription downloads: the core settings' own when it holds more than blanks, else
// the package's; both trimmed.
QString userAgentOf(const ClashConfig& patch, const QString& packageVersion);

// The in-app log list and its export.
class LogsControllerExt {
public:
    explicit LogsControllerExt(AppController& app)
        : m_app(app) {}

    // Appends to the log list in place, without telling its watchers; nothing before the controller is
    // attached.
    void addLog(const Log& log);
    // Offers the whole log list as a file where the user chooses: true when saved, false when the dialog
    // was cancelled. Throws without a save dialog or when the file cannot be written.
    QCoro::Task<bool> exportLogs();

    // The save dialog, installed by the root view while it exists.
    void setPicker(Picker* picker) { m_picker = picker; }
    Picker* picker() const { return m_picker; }

private:
    AppController& m_app;
    Picker* m_picker = nullptr;
};

// The export itself: the lines' text forms, one per line, built on a worker, written to `tempFilePath`
// and offered under the day's log file name.
QCoro::Task<bool> exportLogsWith(QList<Log> logs, QString tempFilePath, Picker& picker);

// Debounced saving of the settings document.
class StoreControllerExt {
public:
    explicit StoreControllerExt(AppController& app);
    ~StoreControllerExt();

    // Saves the document as it is 600 ms after the last of a burst of calls.
    void savePreferencesDebounce();
    QCoro::Task<void> savePreferences();

private:
    AppController& m_app;
    std::unique_ptr<DebouncedConfigSave> m_save;
};

// Blocking the back/close action while a view needs it.
class BackBlockControllExt {
public:
    explicit BackBlockControllExt(AppController& app)
        : m_app(app) {}

    void backBlock();
    void unBackBlock();

private:
    AppController& m_app;
};

} // namespace velyn
