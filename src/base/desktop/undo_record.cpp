/*
 * Keeps one JSON record in memory, backed by a file. read() goes to the file only until the record
 * counts as loaded and answers from memory afterwards. write() and clear() finish their file work
 * before they change the memory, so a write that fails leaves the remembered record as it was.
 */
#include "desktop/undo_record.h"

#include "common/print.h"
#include "common/worker_job.h"
#include "storage/file_ext.h"

#include <QFile>

namespace velyn {

UndoRecord::UndoRecord(QString filePath)
    : m_filePath(std::move(filePath)) {}

QCoro::Task<std::optional<Json>> UndoRecord::read() {
    if (!m_loaded && !m_filePath.isEmpty()) {
        // The job captures a copy of the path instead of this, because it runs on a worker and may
        // end after the record is gone.
        const auto readFile = [path = m_filePath]() -> std::optional<QByteArray> {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            return file.readAll();
        };
        const LifetimeWatch alive = m_lifetime.watch();
        QCoro::Task<std::optional<QByteArray>> reading = runWorkerJob(readFile);
        const std::optional<QByteArray> bytes = co_await std::move(reading);
        // The owner may have gone during the wait, so members are touched only after this check.
        alive.check();
        // Another step may have written the record meanwhile; what it wrote is newer than the file.
        if (!m_loaded && bytes) {
            std::optional<Json> record;
            try {
                record = parseJson(QString::fromUtf8(*bytes));
            } catch (const JsonReadError&) {
            }
            // A parse failure leaves the optional empty, so it ends in the same warning as valid
            // JSON of another shape, such as [1].
            if (record && record->is_object()) {
                m_record = std::move(record);
            } else {
                commonPrint().log(QStringLiteral("the undo record %1 cannot be read").arg(m_filePath),
                                  LogLevel::warning);
            }
        }
    }
    // Set also when the file was missing or unreadable, so later calls do not try it again.
    m_loaded = true;
    co_return m_record;
}

QCoro::Task<void> UndoRecord::write(Json record) {
    if (!m_filePath.isEmpty()) {
        const LifetimeWatch alive = m_lifetime.watch();
        const QString text = dumpJson(record);
        co_await FileExt::safeWriteAsString(m_filePath, text);
        alive.check();
    }
    m_record = std::move(record);
    m_loaded = true;
}

QCoro::Task<void> UndoRecord::clear() {
    if (!m_filePath.isEmpty()) {
        const LifetimeWatch alive = m_lifetime.watch();
        co_await FileSystemEntityExt::safeDelete(m_filePath);
        alive.check();
    }
    m_record.reset();
    m_loaded = true;
}

} // namespace velyn
