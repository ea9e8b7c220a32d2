#pragma once

#include "enum/enums.h"

#include <QString>

#include <exception>
#include <functional>

namespace velyn {

// The domain under which the backend's hosting service gives each project its own host
// ("<20-character reference>.supabase.co"); origins on it are masked in log lines.
inline constexpr char16_t kHostingProjectDomain[] = u"supabase.co";

// The program's one logger. Every line gets the prefix "[APP] ", is redacted (tokens, secrets in
// addresses, subscription tokens, e-mail addresses, backend hosts) and written to the console; once the
// application controller is attached the line also goes to the in-app log list.
class CommonPrint {
public:
    // Where in-app log entries go: the level, the redacted line (prefix included) and the local time of
    // logging as "yyyy-MM-dd HH:mm:ss". The controller installs it when its start sequence has completed;
    // until then (no sink) lines reach the console only.
    using InAppSink = std::function<void(LogLevel level, const QString& payload, const QString& dateTime)>;

    void log(const QString& text, LogLevel level = LogLevel::info) const;

    // Masks secrets in one line; pure and safe to call from any thread.
    static QString redact(const QString& line);

    void setInAppSink(InAppSink sink);
    bool isAttached() const { return static_cast<bool>(m_inAppSink); }

private:
    void deliverInApp(LogLevel level, const QString& payload, const QString& dateTime) const;

    InAppSink m_inAppSink;
};

CommonPrint& commonPrint();

// The process-wide sink for failures that nobody awaits (detached coroutines, timer callbacks): they are
// logged at warning level with the context that lost them.
void reportUnhandledError(const QString& context, std::exception_ptr error);

} // namespace velyn
