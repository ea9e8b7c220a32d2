/*
 * Builds log lines and filters them for display. Lines of the program and lines decoded from the
 * core both get their time from logTimestampNow, so they share one clock and one format. The list
 * method works on copies and leaves the stored lines untouched.
 */
#include "models/log.h"

#include "common/clock.h"
#include "common/extensions.h"

#include <algorithm>

namespace velyn {

QString logTimestampNow() { return showFull(Clock::instance().nowLocal()); }

Log Log::app(const QString& payload) {
    return Log{LogLevel::info, payload, logTimestampNow()};
}

Log Log::readJson(const Json& json) {
    if (!json.is_object())
        throw JsonReadError(JsonReadError::Kind::WrongType, {},
                            std::string("Log expects an object, got ") + json.type_name());
    Log log;
    // A missing or null level keeps the default, info; an unreadable one throws with its key
    // attached. The payload below follows the same pattern, with an empty text as its default.
    if (const auto it = json.find("LogLevel"); it != json.end() && !it->is_null()) {
        try {
            log.logLevel = fromJson<LogLevel>(*it);
        } catch (const JsonReadError& error) {
            throw error.under(std::string_view("LogLevel"));
        }
    }
    if (const auto it = json.find("Payload"); it != json.end() && !it->is_null()) {
        try {
            log.payload = fromJson<QString>(*it);
        } catch (const JsonReadError& error) {
            throw error.under(std::string_view("Payload"));
        }
    }
    log.dateTime = logTimestampNow();
    return log;
}

// Keeps the stored order and recomputes the result on every call.
QList<Log> LogsState::list() const {
    const QString lowerQuery = query.toLower();
    QList<Log> shown;
    for (const auto& log : logs) {
        const QString level = enumQName(log.logLevel);
        // With no keywords this test holds for every line, so an empty filter hides nothing.
        const bool keywordsMatch = std::all_of(keywords.cbegin(), keywords.cend(),
                                               [&](const QString& keyword) { return keyword == level; });
        if (!keywordsMatch)
            continue;
        // An empty query is contained in any text and lets every line through. The query "DNS"
        // finds the payload "Dns failed", since both are lower-cased first.
        if (!log.payload.toLower().contains(lowerQuery) && !level.contains(lowerQuery))
            continue;
        shown.append(log);
    }
    return shown;
}

// The codecs and text forms of the records declared in log.h, compiled once here.
VELYN_INSTANTIATE_RECORD(Log)
VELYN_INSTANTIATE_RECORD(LogsState)

} // namespace velyn
