#pragma once

#include "common/json.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <stdexcept>

namespace velyn {

// Why an override script did not yield a configuration. For a script error the text is the engine's,
// "ERROR: " followed by the exception's message and its stack; for a result of the wrong kind it says what
// `main` returned instead of an object; for a script that was stopped it names the time limit.
class ScriptEvaluationError : public std::runtime_error {
public:
    enum class Kind {
        Script,     // the script threw or did not compile
        ResultType, // `main` returned something other than an object, null or nothing
        TimeLimit,  // the script ran past the evaluator's time limit and was stopped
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
//
// A script is stopped once it has run for the time limit. Applies run one after the other, so without it a
// `main` that never returns would hold up every later apply (connecting, changing a node, switching modes)
// for the rest of the run. The engine counts the evaluating thread's processor time, which is all a script
// can spend: it has no timers, no input or output and nothing else to wait on. Each run of script code gets
// the whole limit: the script with its call of `main`, then the conversion of the result (which runs any
// `toJSON` the result carries).
class ScriptEvaluator {
public:
    // Far more than any script that edits a configuration needs, yet a stuck apply ends while the user is
    // still looking at it.
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{10'000};

    std::chrono::milliseconds timeLimit() const { return m_timeLimit; }
    // Taken by the evaluations that start after the call; a limit below 1 ms counts as 1 ms.
    void setTimeLimit(std::chrono::milliseconds limit);

    // Evaluates on a one-shot worker with its own copies of `script` and `config`, so a slow script never
    // stalls the event loop. Fails with ScriptEvaluationError.
    QCoro::Task<Json> handleEvaluate(QString script, Json config) const;

    // The same on the calling thread.
    Json evaluate(const QString& script, Json config) const;

private:
    std::chrono::milliseconds m_timeLimit = kDefaultTimeLimit;
};

// The text of the failure of a script stopped at `limit`, which names the limit in seconds.
QString timeLimitText(std::chrono::milliseconds limit);

// The text that is evaluated: the script, then the call of `main` with the configuration.
QString overrideScriptText(const QString& script, const Json& config);

// Compact JSON that is plain printable ASCII: everything else, U+2028 and U+2029 included, is written as an
// escape, so configuration content can never end the string or the call it stands in.
std::string scriptSafeJson(const Json& value);

} // namespace velyn
