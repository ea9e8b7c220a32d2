#pragma once

#include "enum/enums.h"

#include <QString>

#include <exception>
#include <functional>

namespace velyn {

struct Log;

// The program's one logger. Every line gets the prefix "[APP] ", is redacted (tokens, secrets in
// addresses, backend hosts) and written to the console; once the application controller is attached the
// line also goes to the in-app log list.
class CommonPrint {
public:
    void log(const QString& text, LogLevel level = LogLevel::info) const;

    // Masks secrets in one line; pure.
    static QString redact(const QString& line);

    // Where in-app log entries go once the controller is attached; unset (console only) until then.
    using InAppSink = std::function<void(const Log&)>;
    void setInAppSink(InAppSink sink);

private:
    InAppSink m_inAppSink;
};

CommonPrint& commonPrint();

// The process-wide sink for failures that nobody awaits (detached coroutines, timer callbacks): they are
// logged at warning level with the context that lost them.
void reportUnhandledError(const QString& context, std::exception_ptr error);

} // namespace velyn
