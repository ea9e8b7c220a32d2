#pragma once

#include "models/config.h"
#include "models/log.h"
#include "models/profile.h"
#include "models/proxy_group.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace velyn {

class AppController;

// Read-only getters over the state.
class StateControllerExt {
public:
    explicit StateControllerExt(AppController& app) : m_app(app) {}

    bool isStart() const;
    Config config() const;
    QString ua() const;
    std::optional<Profile> currentProfile() const;
    QString getRealTestUrl() const;
    QList<Group> groups() const;
    bool isMobile() const;

private:
    AppController& m_app;
};

// The in-app log list and its export.
class LogsControllerExt {
public:
    explicit LogsControllerExt(AppController& app) : m_app(app) {}

    void addLog(const Log& log);
    QCoro::Task<bool> exportLogs();

private:
    AppController& m_app;
};

// Debounced saving of the settings document.
class StoreControllerExt {
public:
    explicit StoreControllerExt(AppController& app) : m_app(app) {}

    void savePreferencesDebounce();
    QCoro::Task<void> savePreferences();

private:
    AppController& m_app;
};

// Blocking the back/exit action while a screen needs it.
class BackBlockControllExt {
public:
    explicit BackBlockControllExt(AppController& app) : m_app(app) {}

    void backBlock();
    void unBackBlock();

private:
    AppController& m_app;
};

} // namespace velyn
