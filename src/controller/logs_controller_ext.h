#pragma once

#include "models/log.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace velyn {

class AppController;
class Picker;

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

} // namespace velyn
