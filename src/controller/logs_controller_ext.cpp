/*
 * Adds lines to the in-app log and exports the whole list through a temporary file that the save
 * dialog copies or moves to the user's choice. The export proper is a free function that does not
 * touch the controller, so its cleanup runs even if the controller goes away meanwhile.
 */
#include "logs_controller_ext.h"

#include "app_controller.h"
#include "common/utils.h"
#include "core/core_tasks.h"
#include "desktop/picker.h"
#include "state/app_state_providers.h"
#include "storage/app_path.h"
#include "storage/temp_folder.h"

#include <QFile>
#include <stdexcept>

namespace velyn {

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
        co_await TempFolder::write(tempFilePath, text.toUtf8());
        const QString fileName = logFile();
        const std::optional<QString> chosen = co_await picker.saveFileWithPath(fileName, tempFilePath);
        // A cancelled dialog gives no path, which makes the result false rather than an error.
        saved = chosen.has_value();
    } catch (...) {
        failure = std::current_exception();
    }
    // Removal comes before the rethrow, so success, cancel and failure share this one cleanup.
    QFile::remove(tempFilePath);
    if (failure)
        std::rethrow_exception(failure);
    co_return saved;
}

QCoro::Task<bool> LogsControllerExt::exportLogs() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    if (!m_picker)
        throw std::runtime_error("The logs cannot be exported: no save dialog is available");
    // The list is copied before the first wait, so lines logged during the export are not in the
    // file.
    QList<Log> logs = m_app.ref().read(logsProvider).list();
    QString tempFilePath = co_await appPath().tempFilePath();
    alive.check();
    const bool saved = co_await exportLogsWith(std::move(logs), std::move(tempFilePath), *m_picker);
    alive.check();
    co_return saved;
}

} // namespace velyn
