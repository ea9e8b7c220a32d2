/*
 * Runs a script's `main` on a configuration in JavaScriptCore and returns the outcome as JSON.
 * `evaluate` writes the configuration as an ASCII literal behind the script, evaluates that text
 * in a new context, rejects results that are not plain objects and reads the rest back through the
 * engine's JSON form. `JsString` and `JsContext` tie engine handles to a scope. Raw `JSValueRef`
 * locals rely on the collector scanning the stack, so one kept on the heap would need
 * `JSValueProtect`. Failures of the script and of its result leave as `ScriptEvaluationError`.
 */
#include "common/script_evaluator.h"

#include "common/utf8.h"
#include "common/worker_job.h"

#include <JavaScriptCore/JavaScript.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace velyn {

namespace {

// ---- Owners of the engine's reference-counted handles ---------------------------------------------------

class JsString {
public:
    // Takes over a reference the caller already owns, as the engine's Create and Copy functions
    // return it. Nothing is retained here, so a borrowed reference would be released once too
    // often.
    explicit JsString(JSStringRef ref)
        : m_ref(ref) {}
    // The length is counted in UTF-16 units and passed along, so a NUL inside the text does not
    // cut it short.
    explicit JsString(const QString& text)
        : m_ref(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.utf16()),
                                             static_cast<size_t>(text.size()))) {}
    explicit JsString(const char* text)
        : m_ref(JSStringCreateWithUTF8CString(text)) {}
    ~JsString() {
        if (m_ref)
            JSStringRelease(m_ref);
    }
    // A copy would release the same reference twice.
    JsString(const JsString&) = delete;
    JsString& operator=(const JsString&) = delete;

    explicit operator bool() const { return m_ref != nullptr; }
    JSStringRef get() const { return m_ref; }

    // Straight to UTF-8, for the JSON reader (a lone surrogate comes out as a replacement character).
    std::string toUtf8() const {
        if (!m_ref)
            return {};
        // Both the maximum size and the returned count include the terminating NUL: "ab" reports 3
        // bytes written and is cut back to 2.
        std::string out(JSStringGetMaximumUTF8CStringSize(m_ref), '\0');
        const size_t written = JSStringGetUTF8CString(m_ref, out.data(), out.size());
        out.resize(written > 0 ? written - 1 : 0); // without the terminating NUL
        return out;
    }

    QString toQString() const {
        if (!m_ref)
            return {};
        // This constructor copies the characters, so the `QString` may outlive the engine's
        // string.
        return QString(reinterpret_cast<const QChar*>(JSStringGetCharactersPtr(m_ref)),
                       static_cast<qsizetype>(JSStringGetLength(m_ref)));
    }

private:
    // May be null when the engine call that produced it failed; the destructor and both
    // conversions allow for that.
    JSStringRef m_ref;
};

// A global context with a virtual machine of its own; released, with everything the script made, when the
// evaluation ends.
class JsContext {
public:
    JsContext()
        : m_context(JSGlobalContextCreate(nullptr)) {
        // Throwing from the constructor means the destructor does not run, so it never gets a null
        // context to release.
        if (!m_context)
            throw ScriptEvaluationError(ScriptEvaluationError::Kind::Script, "ERROR: no script engine");
    }
    ~JsContext() { JSGlobalContextRelease(m_context); }
    JsContext(const JsContext&) = delete;
    JsContext& operator=(const JsContext&) = delete;

    JSContextRef get() const { return m_context; }

    // Yields undefined when the value cannot become an object or its getter throws, so reading the
    // details of one error cannot raise a second one.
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
        // The conversion may call the script's own `toString`, which can throw in its turn.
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
    // `throw "boom"` is no object and has no stack, so it gives "ERROR: boom \n  at " with nothing
    // after it.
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

// Does not return, which lets `evaluate` go on after each check as if the value had passed it.
[[noreturn]] void wrongResult(const QString& what) {
    throw ScriptEvaluationError(ScriptEvaluationError::Kind::ResultType,
                                "The override script's main returned " + what + ", not an object");
}

// Names the kind for the error text. Primitives are told apart by type first; arrays and functions
// are both objects to the engine and need their own tests after that. The returned literals live
// as long as the program.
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

// Lets a script add to `proxy-providers` without testing for it: `{"mode":"rule"}` becomes
// `{"mode":"rule","proxy-providers":{}}`, and a null entry is replaced too. The configuration must
// be an object or null, since indexing another kind by key throws.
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

    // Recurses into objects and arrays, so the nesting depth of the configuration is also the
    // depth of the call stack.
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
                // The parameter hides the method of the same name, hence `this->`.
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
        // Kept apart from the signed case, so that numbers above 9223372036854775807 do not turn
        // negative.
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
        // `to_chars` ignores the locale and writes a double in its shortest form that reads back
        // the same. The longest result is 24 characters, as in -2.2250738585072014e-308, so 32
        // always suffice and the error code needs no check.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        m_out.append(buffer, result.ptr);
    }

    // Copies stretches of plain characters in one go: `runStart` marks where the current stretch
    // began, and `flush` appends it before an escape and once more at the end.
    void string(std::string_view text) {
        m_out += '"';
        std::size_t runStart = 0;
        const auto flush = [&](std::size_t pos) { m_out.append(text.substr(runStart, pos - runStart)); };
        for (std::size_t pos = 0; pos < text.size();) {
            // Plain `char` may be signed; without the cast, bytes from 0x80 up could compare as
            // negative.
            const auto byte = static_cast<unsigned char>(text[pos]);
            if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
                ++pos;
                continue;
            }
            flush(pos);
            std::size_t length = 1;
            char32_t c = byte;
            if (byte >= 0x80) {
                // A length of 0 stands for ill-formed input. It is raised to 1 below, so the loop
                // steps over one byte and cannot stay on the same position.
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
            // U+1F600 leaves 0xF600 here; its upper bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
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

// The line break before `main(` keeps a script that ends in a `//` comment from swallowing the
// call. The call comes last because the value of the evaluated text is that of its final
// expression, which is what `main` returned.
QString overrideScriptText(const QString& script, const Json& config) {
    // The JSON text is plain ASCII, so it widens to UTF-16 byte by byte.
    return QStringLiteral("      ") + script + QStringLiteral("\n      main(") +
           QString::fromLatin1(scriptSafeJson(config)) + QStringLiteral(")\n    ");
}

Json ScriptEvaluator::evaluate(const QString& script, Json config) const {
    // Done before anything runs, so a `main` that returns nothing still yields a configuration
    // with `proxy-providers` in it.
    config = withProviders(std::move(config));
    const JsContext context;
    const JSContextRef ctx = context.get();
    // Taken before the script runs, so that a script cannot hide its promise by replacing the constructor.
    const JSValueRef promise = context.property(JSContextGetGlobalObject(ctx), "Promise");

    JSValueRef exception = nullptr;
    // The 1 is the starting line number; as the script begins on the first line of the text, lines
    // in a stack match the user's own. Syntax errors arrive through `exception` as well.
    const JSValueRef result = JSEvaluateScript(ctx, JsString(overrideScriptText(script, config)).get(),
                                               nullptr, nullptr, 1, &exception);
    if (exception)
        throw ScriptEvaluationError(ScriptEvaluationError::Kind::Script, errorText(context, exception));

    // `main` worked on an object parsed from the text, so changes it made there without returning
    // the object are not in `config`.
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

    // Indent 0 asks for the compact form. Getters and `toJSON` run during this call and may throw;
    // a `toJSON` that returns undefined gives a null string without an exception.
    const JsString json(JSValueCreateJSONString(ctx, result, 0, &exception));
    if (exception)
        throw ScriptEvaluationError(ScriptEvaluationError::Kind::Script, errorText(context, exception));
    if (!json)
        wrongResult("a value without a JSON form");
    Json converted;
    try {
        converted = parseJson(json.toUtf8());
    } catch (const JsonReadError& error) {
        // Turned into the result-type error, so callers need not know the JSON reader's own
        // exception.
        wrongResult(QStringLiteral("a value whose JSON form cannot be read (%1)").arg(fromStd(error.what())));
    }
    // A boxed value or an object with its own toJSON can still turn into something else.
    if (!converted.is_object())
        wrongResult(QStringLiteral("an object whose JSON form is %1").arg(converted.type_name()));
    return converted;
}

// Not a coroutine itself: it hands on the worker's task. The lambda holds a copy of the evaluator
// instead of `this`, and is `mutable` so that `config` can be moved out, which makes it good for
// one call.
QCoro::Task<Json> ScriptEvaluator::handleEvaluate(QString script, Json config) const {
    return runWorkerJob(
        [evaluator = *this, script = std::move(script), config = std::move(config)]() mutable {
            return evaluator.evaluate(script, std::move(config));
        });
}

} // namespace velyn
