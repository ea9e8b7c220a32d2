#pragma once

#include "common/completer.h"
#include "models/clash_config.h"
#include "models/config.h"
#include "models/core_protocol.h"
#include "models/log.h"
#include "models/profile.h"
#include "models/proxy_group.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace velyn {

class AppController;
class DebouncedConfigSave;
class Picker;
class Preferences;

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
    struct Timings {
        // How long after the last of a burst of changes the document is saved.
        std::chrono::milliseconds saveDelay = std::chrono::milliseconds(600);
    };

    explicit StoreControllerExt(AppController& app);
    ~StoreControllerExt();

    // Saves the document as it is `saveDelay` after the last of a burst of calls. A save that fails is
    // logged and told to the user (once, until a save works again); the next save writes the whole document
    // again.
    void savePreferencesDebounce();
    QCoro::Task<void> savePreferences();
    // Saves at once what a debounced save still holds back, then waits for the latest save to be stored,
    // `limit` at the most: the exit loses no change made just before it, and a store that does not answer
    // cannot hold the exit up.
    QCoro::Task<void> flushPendingSave(std::chrono::milliseconds limit);

    // The store the settings go to; the process-wide one unless set (tests give their own).
    void usePreferences(Preferences* store) { m_preferences = store; }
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
    bool m_saveFailing = false;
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
