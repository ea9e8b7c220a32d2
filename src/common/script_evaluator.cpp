#include "common/script_evaluator.h"

#include "common/worker_job.h"

#include <JavaScriptCore/JavaScript.h>

#include <optional>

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

    QString toQString() const {
        if (!m_ref)
            return {};
        return QString(reinterpret_cast<const QChar*>(JSStringGetCharactersPtr(m_ref)),
                       static_cast<qsizetype>(JSStringGetLength(m_ref)));
    }

private:
    JSStringRef m_ref;
};

// A global context with a virtual machine of its own; released, with everything the script made, when the
// evaluation ends.
class JsContext {
public:
    JsContext()
        : m_context(JSGlobalContextCreate(nullptr)) {
        if (!m_context)
            throw ScriptEvaluationError(ScriptEvaluationError::Kind::Script, "ERROR: no script engine");
    }
    ~JsContext() { JSGlobalContextRelease(m_context); }
    JsContext(const JsContext&) = delete;
    JsContext& operator=(const JsContext&) = delete;

    JSContextRef get() const { return m_context; }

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
    JSGlobalContextRef m_context;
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

} // namespace

ScriptEvaluationError::ScriptEvaluationError(Kind kind, const QString& text)
    : std::runtime_error(text.toStdString())
    , m_kind(kind) {}

std::string scriptSafeJson(const Json& value) {
    // ensure_ascii escapes every code point above U+007F (so U+2028 and U+2029 too) and the control
    // characters; ill-formed UTF-8 becomes U+FFFD instead of failing.
    return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

QString overrideScriptText(const QString& script, const Json& config) {
    return QStringLiteral("      ") + script + QStringLiteral("\n      main(") +
           fromStd(scriptSafeJson(config)) + QStringLiteral(")\n    ");
}

Json ScriptEvaluator::evaluate(const QString& script, Json config) const {
    config = withProviders(std::move(config));
    const JsContext context;
    const JSContextRef ctx = context.get();
    // Taken before the script runs, so that a script cannot hide its promise by replacing the constructor.
    const JSValueRef promise = context.property(JSContextGetGlobalObject(ctx), "Promise");

    JSValueRef exception = nullptr;
    const JSValueRef result = JSEvaluateScript(ctx, JsString(overrideScriptText(script, config)).get(),
                                               nullptr, nullptr, 1, &exception);
    if (exception)
        throw ScriptEvaluationError(ScriptEvaluationError::Kind::Script, errorText(context, exception));

    if (!result || JSValueIsUndefined(ctx, result) || JSValueIsNull(ctx, result))
        return config;
    if (!JSValueIsObject(ctx, result) || JSValueIsArray(ctx, result) ||
        JSObjectIsFunction(ctx, JSValueToObject(ctx, result, nullptr))) {
        wrongResult(kindOf(ctx, result));
    }
    // An async main hands back a promise that nobody waits for; taken through its JSON form it would be an
    // empty configuration.
    if (JSValueIsObject(ctx, promise) &&
        JSValueIsInstanceOfConstructor(ctx, result, JSValueToObject(ctx, promise, nullptr), nullptr)) {
        wrongResult("a promise (main must not be async)");
    }

    const JsString json(JSValueCreateJSONString(ctx, result, 0, &exception));
    if (exception)
        throw ScriptEvaluationError(ScriptEvaluationError::Kind::Script, errorText(context, exception));
    if (!json)
        wrongResult("a value without a JSON form");
    Json converted;
    try {
        converted = parseJson(json.toQString());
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
