#pragma once

#include "enum/enums.h"
#include "models/record.h"

#include <QList>
#include <QString>

namespace velyn {

// One log line, from the core or from the program's own logger. Its text form is the line format of the
// exported log file: "Log(logLevel: LogLevel.info, payload: ..., dateTime: 2024-03-05 09:07:02)".
struct Log {
    LogLevel logLevel = LogLevel::info;
    QString payload;
    QString dateTime; // local time, yyyy-MM-dd HH:mm:ss

    // A line of the program itself, level info, stamped now.
    static Log app(const QString& payload);

    // A line as the core sends it. The core's own "dateTime" is not used: the line is stamped with the
    // time it was received.
    static Log readJson(const Json& json);

    VELYN_RECORD(Log, VELYN_FIELD_KEY(logLevel, "LogLevel"), VELYN_FIELD_KEY(payload, "Payload"),
                 VELYN_FIELD(dateTime))
};
VELYN_EXTERN_RECORD(Log)

// The log screen's state: the lines, the level names picked as filters, the search text.
struct LogsState {
    QList<Log> logs;
    QList<QString> keywords;
    QString query;
    bool autoScrollToEnd = true;

    // The lines to show: every keyword names the line's level, and the lower-cased query occurs in the
    // lower-cased payload or in the level name.
    QList<Log> list() const;

    VELYN_RECORD(LogsState, VELYN_FIELD(logs), VELYN_FIELD(keywords), VELYN_FIELD(query),
                 VELYN_FIELD(autoScrollToEnd))
};
VELYN_EXTERN_RECORD(LogsState)

// The current local time as log lines carry it, yyyy-MM-dd HH:mm:ss.
// Note for integration: this equals `showFull(Clock::instance().nowLocal())` of common/extensions.h and can
// forward there.
QString logTimestampNow();

} // namespace velyn
