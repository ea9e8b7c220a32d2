#pragma once

#include "common/json.h"

#include <QCoroTask>
#include <QString>

#include <stdexcept>

namespace velyn {

// Why an override script did not yield a configuration. For a script error the text is the engine's,
// "ERROR: " followed by the exception's message and its stack; for a result of the wrong kind it says what
// `main` returned instead of an object.
class ScriptEvaluationError : public std::runtime_error {
public:
    enum class Kind {
        Script,     // the script threw or did not compile
        ResultType, // `main` returned something other than an object, null or nothing
    };

    ScriptEvaluationError(Kind kind, const QString& text);

    Kind kind() const { return m_kind; }
    QString text() const { return fromStd(what()); }

private:
    Kind m_kind;
};

// Runs a user's override script on a configuration: the script defines `main`, which receives the
// configuration as an object and returns the changed one.
//
// Every evaluation gets a fresh JavaScript context of its own, created, used and released on one thread,
// so nothing of one script (globals, prototypes it patched) survives into the next.
class ScriptEvaluator {
public:
    // Evaluates on a one-shot worker with its own copies of `script` and `config`, so a slow script never
    // stalls the event loop. Fails with ScriptEvaluationError.
    QCoro::Task<Json> handleEvaluate(QString script, Json config) const;

    // The same on the calling thread.
    Json evaluate(const QString& script, Json config) const;
};

// The text that is evaluated: the script, then the call of `main` with the configuration.
QString overrideScriptText(const QString& script, const Json& config);

// Compact JSON that is plain printable ASCII: everything else, U+2028 and U+2029 included, is written as an
// escape, so configuration content can never end the string or the call it stands in.
std::string scriptSafeJson(const Json& value);

} // namespace velyn
