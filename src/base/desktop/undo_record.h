#pragma once

#include "common/json.h"
#include "common/lifetime.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace velyn {

// What is needed to undo one change the program makes to the system's settings, kept in a file from
// before the change is made until it has been undone. A process started after a crash finds it there and
// can put back what the crashed one left. The file is readable by its owner only; an empty path keeps the
// record in memory only. One owner reads and writes each record, one step at a time.
class UndoRecord {
public:
    explicit UndoRecord(QString filePath = {});

    // The record, read from the file on the first call; none when there is nothing to undo. A file that
    // cannot be read as a record is logged and counts as none.
    QCoro::Task<std::optional<Json>> read();
    // Stores the record; fails (with FileError) when it cannot be written, and then the change must not be
    // made.
    QCoro::Task<void> write(Json record);
    // Forgets the record once the change has been undone.
    QCoro::Task<void> clear();

    const QString& filePath() const { return m_filePath; }

private:
    QString m_filePath;
    bool m_loaded = false;
    std::optional<Json> m_record;
    // Its file work ends on workers after the record may have gone with its owner.
    OwnerLifetime m_lifetime;
};

} // namespace velyn
