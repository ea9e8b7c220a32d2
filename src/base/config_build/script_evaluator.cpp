#include "config_build/script_evaluator.h"

#include "common/worker_job.h"
#include "config_build/utf8.h"

#include <JavaScriptCore/JavaScript.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

// The engine's time limit for the script code of a context group. The library this program links exports
// it, but its public headers leave it out; this is the one declaration, with the library's signature.
// Returning true from the callback (or passing none) stops the script when the limit has passed.
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef ctx, void* context);
JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limitSeconds,
                                                   JSShouldTerminateCallback callback, void* context);
}

namespace velyn {

namespace {

// ---- Owners of the engine's reference-counted handles ---------------------------------------------------

class JsString {
public:
    explicit JsString(JSStringRef ref)
        : m_ref(ref) {}
    explicit JsString(const QString& text)
        : m_ref(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.utf16()),
                                             static_cast<size_t>(text.size()))) {}
    explicit JsString(const char* text)
        : m_ref(JSStringCreateWithUTF8CString(text)) {}
    ~JsString() {
        if (m_ref)
            JSStringRelease(m_ref);
    }
    JsString(const JsString&) = delete;
    JsString& operator=(const JsString&) = delete;

    explicit operator bool() const { return m_ref != nullptr; }
    JSStringRef get() const { return m_ref; }

    // Straight to UTF-8, for the JSON reader (a lone surrogate comes out as a replacement character).
    std::string toUtf8() const {
        if (!m_ref)
            return {};
        std::string out(JSStringGetMaximumUTF8CStringSize(m_ref), '\0');
        const size_t written = JSStringGetUTF8CString(m_ref, out.data(), out.size());
        out.resize(written > 0 ? written - 1 : 0); // without the terminating NUL
        return out;
    }

    QString toQString() const {
        if (!m_ref)
            return {};
        return QString(reinterpret_cast<const QChar*>(JSStringGetCharactersPtr(m_ref)),
                       static_cast<qsizetype>(JSStringGetLength(m_ref)));
    }

private:
    JSStringRef m_ref;
};

// A global context in a context group (a virtual machine) of its own, whose script code is stopped once
// it has run for the time limit; both are released, with everything the script made, when the evaluation
// ends. The group is made here rather than implicitly with the context, because the limit is the group's.
class JsContext {
public:
    explicit JsContext(std::chrono::milliseconds timeLimit)
        : m_group(JSContextGroupCreate())
        , m_context(m_group ? JSGlobalContextCreateInGroup(m_group, nullptr) : nullptr) {
        if (!m_context) {
            if (m_group)
                JSContextGroupRelease(m_group);
            throw ScriptEvaluationError(ScriptEvaluationError::Kind::Script, "ERROR: no script engine");
        }
        JSContextGroupSetExecutionTimeLimit(m_group, std::chrono::duration<double>(timeLimit).count(),
                                            &JsContext::stopScript, this);
    }
    ~JsContext() {
        JSGlobalContextRelease(m_context);
        JSContextGroupRelease(m_group);
    }
    JsContext(const JsContext&) = delete;
    JsContext& operator=(const JsContext&) = delete;

    JSContextRef get() const { return m_context; }

    // Whether script code ran past the limit and was stopped; what it threw then is the engine's notice of
    // the stop, not the script's own failure.
    bool stopped() const { return m_stopped; }

    JSValueRef property(JSValueRef value, const char* name) const {
        JSObjectRef object = JSValueToObject(m_context, value, nullptr);
        if (!object)
            return JSValueMakeUndefined(m_context);
        JSValueRef exception = nullptr;
        JSValueRef result = JSObjectGetProperty(m_context, object, JsString(name).get(), &exception);
        return exception || !result ? JSValueMakeUndefined(m_context) : result;
    }

    // String(value), or nothing when even that throws.
    std::optional<QString> text(JSValueRef value) const {
        JSValueRef exception = nullptr;
        JsString string(JSValueToStringCopy(m_context, value, &exception));
        if (exception || !string)
            return std::nullopt;
        return string.toQString();
    }

private:
    // Called by the engine on the evaluating thread, from inside the running script, once the limit has
    // passed.
    static bool stopScript(JSContextRef, void* self) {
        static_cast<JsContext*>(self)->m_stopped = true;
        return true;
    }

    JSContextGroupRef m_group;
    JSGlobalContextRef m_context;
    bool m_stopped = false;
};

// "ERROR: " + message + " \n  at " + stack. A thrown value without a message (a thrown text, a plain
// object) gives its own text form as the message.
QString errorText(const JsContext& context, JSValueRef exception) {
    QString message;
    QString stack;
    if (JSValueIsObject(context.get(), exception)) {
        const JSValueRef messageValue = context.property(exception, "message");
        if (!JSValueIsUndefined(context.get(), messageValue))
            message = context.text(messageValue).value_or("");
        else
            message = context.text(exception).value_or("");
        const JSValueRef stackValue = context.property(exception, "stack");
        if (!JSValueIsUndefined(context.get(), stackValue))
            stack = context.text(stackValue).value_or("");
    } else {
        message = context.text(exception).value_or("");
    }
    return "ERROR: " + message + " \n  at " + stack;
}

[[noreturn]] void ranPastLimit(std::chrono::milliseconds limit) {
    throw ScriptEvaluationError(ScriptEvaluationError::Kind::TimeLimit, timeLimitText(limit));
}

// Fails with what the exception says, or with the time limit when the script was stopped (also while its
// exception's message or stack was being read: a getter of its own runs script code too).
[[noreturn]] void scriptFailed(const JsContext& context, JSValueRef exception,
                               std::chrono::milliseconds limit) {
    if (!context.stopped()) {
        const QString text = errorText(context, exception);
        if (!context.stopped())
            throw ScriptEvaluationError(ScriptEvaluationError::Kind::Script, text);
    }
    ranPastLimit(limit);
}

[[noreturn]] void wrongResult(const QString& what) {
    throw ScriptEvaluationError(ScriptEvaluationError::Kind::ResultType,
                                "The override script's main returned " + what + ", not an object");
}

const char* kindOf(JSContextRef context, JSValueRef value) {
    switch (JSValueGetType(context, value)) {
    case kJSTypeBoolean:
        return "a boolean";
    case kJSTypeNumber:
        return "a number";
    case kJSTypeString:
        return "a text";
    case kJSTypeSymbol:
        return "a symbol";
    default:
        break;
    }
    if (JSValueIsArray(context, value))
        return "an array";
    if (JSValueIsObject(context, value) &&
        JSObjectIsFunction(context, JSValueToObject(context, value, nullptr)))
        return "a function";
    return "a value that is not an object";
}

Json withProviders(Json config) {
    if (!config.contains("proxy-providers") || config["proxy-providers"].is_null())
        config["proxy-providers"] = Json::object();
    return config;
}

// Compact JSON in printable ASCII only. Every other character is a \u escape (a surrogate pair above the
// basic plane), whatever a JavaScript parser might make of it raw: control characters, DEL, U+2028 and
// U+2029, and all other non-ASCII text. Ill-formed UTF-8 becomes U+FFFD.
class ScriptSafeJsonWriter {
public:
    explicit ScriptSafeJsonWriter(std::string& out)
        : m_out(out) {}

    void value(const Json& value) {
        switch (value.type()) {
        case Json::value_t::object: {
            m_out += '{';
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first)
                    m_out += ',';
                first = false;
                string(it.key());
                m_out += ':';
                this->value(it.value());
            }
            m_out += '}';
            return;
        }
        case Json::value_t::array: {
            m_out += '[';
            bool first = true;
            for (const Json& element : value) {
                if (!first)
                    m_out += ',';
                first = false;
                this->value(element);
            }
            m_out += ']';
            return;
        }
        case Json::value_t::string:
            string(value.get_ref<const std::string&>());
            return;
        case Json::value_t::boolean:
            m_out += value.get<bool>() ? "true" : "false";
            return;
        case Json::value_t::number_integer:
            number(value.get<std::int64_t>());
            return;
        case Json::value_t::number_unsigned:
            number(value.get<std::uint64_t>());
            return;
        case Json::value_t::number_float: {
            const double real = value.get<double>();
            if (std::isfinite(real)) {
                number(real);
            } else {
                m_out += "null"; // as JSON.stringify writes them
            }
            return;
        }
        case Json::value_t::null:
        case Json::value_t::binary:
        case Json::value_t::discarded:
            m_out += "null";
            return;
        }
    }

private:
    template <typename Number> void number(Number number) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        m_out.append(buffer, result.ptr);
    }

    void string(std::string_view text) {
        m_out += '"';
        std::size_t runStart = 0;
        const auto flush = [&](std::size_t pos) { m_out.append(text.substr(runStart, pos - runStart)); };
        for (std::size_t pos = 0; pos < text.size();) {
            const auto byte = static_cast<unsigned char>(text[pos]);
            if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
                ++pos;
                continue;
            }
            flush(pos);
            std::size_t length = 1;
            char32_t c = byte;
            if (byte >= 0x80) {
                length = utf8::sequenceLength(text, pos);
                c = length == 0 ? utf8::kReplacement : utf8::decodeAt(text, pos, length);
                length = std::max<std::size_t>(length, 1);
            }
            escape(c);
            pos += length;
            runStart = pos;
        }
        flush(text.size());
        m_out += '"';
    }

    void escape(char32_t c) {
        if (utf8::appendShortEscape(m_out, c))
            return;
        if (c >= 0x10000) {
            c -= 0x10000;
            utf8::appendUnicodeEscape(m_out, static_cast<char16_t>(0xD800 + (c >> 10)), false);
            utf8::appendUnicodeEscape(m_out, static_cast<char16_t>(0xDC00 + (c & 0x3FF)), false);
        } else {
            utf8::appendUnicodeEscape(m_out, static_cast<char16_t>(c), false);
        }
    }

    std::string& m_out;
};

} // namespace

ScriptEvaluationError::ScriptEvaluationError(Kind kind, const QString& text)
    : std::runtime_error(text.toStdString())
    , m_kind(kind) {}

std::string scriptSafeJson(const Json& value) {
    std::string out;
    ScriptSafeJsonWriter(out).value(value);
    return out;
}

QString overrideScriptText(const QString& script, const Json& config) {
    // The JSON text is plain ASCII, so it widens to UTF-16 byte by byte.
    return QStringLiteral("      ") + script + QStringLiteral("\n      main(") +
           QString::fromLatin1(scriptSafeJson(config)) + QStringLiteral(")\n    ");
}

QString timeLimitText(std::chrono::milliseconds limit) {
    const double seconds = std::chrono::duration<double>(limit).count();
    return QStringLiteral("ERROR: the override script was stopped: it ran past its time limit of %1 s")
        .arg(QString::number(seconds, 'g', 6));
}

void ScriptEvaluator::setTimeLimit(std::chrono::milliseconds limit) {
    m_timeLimit = std::max(limit, std::chrono::milliseconds(1));
}

Json ScriptEvaluator::evaluate(const QString& script, Json config) const {
    config = withProviders(std::move(config));
    const JsContext context(m_timeLimit);
    const JSContextRef ctx = context.get();
    // Taken before the script runs, so that a script cannot hide its promise by replacing the constructor.
    const JSValueRef promise = context.property(JSContextGetGlobalObject(ctx), "Promise");

    JSValueRef exception = nullptr;
    const JSValueRef result = JSEvaluateScript(ctx, JsString(overrideScriptText(script, config)).get(),
                                               nullptr, nullptr, 1, &exception);
    if (exception)
        scriptFailed(context, exception, m_timeLimit);

    if (!result || JSValueIsUndefined(ctx, result) || JSValueIsNull(ctx, result))
        return config;
    if (!JSValueIsObject(ctx, result) || JSValueIsArray(ctx, result) ||
        JSObjectIsFunction(ctx, JSValueToObject(ctx, result, nullptr))) {
        wrongResult(kindOf(ctx, result));
    }
    // An async main hands back a promise that nobody waits for; taken through its JSON form it would be an
    // empty configuration.
    const bool isPromise =
        JSValueIsObject(ctx, promise) &&
        JSValueIsInstanceOfConstructor(ctx, result, JSValueToObject(ctx, promise, nullptr), nullptr);
    // The instance check runs script code when the script gave Promise a Symbol.hasInstance of its own.
    if (context.stopped())
        ranPastLimit(m_timeLimit);
    if (isPromise)
        wrongResult("a promise (main must not be async)");

    const JsString json(JSValueCreateJSONString(ctx, result, 0, &exception));
    if (exception)
        scriptFailed(context, exception, m_timeLimit);
    if (!json)
        wrongResult("a value without a JSON form");
    Json converted;
    try {
        converted = parseJson(json.toUtf8());
    } catch (const JsonReadError& error) {
        wrongResult(QStringLiteral("a value whose JSON form cannot be read (%1)").arg(fromStd(error.what())));
    }
    // A boxed value or an object with its own toJSON can still turn into something else.
    if (!converted.is_object())
        wrongResult(QStringLiteral("an object whose JSON form is %1").arg(converted.type_name()));
    return converted;
}

QCoro::Task<Json> ScriptEvaluator::handleEvaluate(QString script, Json config) const {
    return runWorkerJob(
        [evaluator = *this, script = std::move(script), config = std::move(config)]() mutable {
            return evaluator.evaluate(script, std::move(config));
        });
}

} // namespace velyn
