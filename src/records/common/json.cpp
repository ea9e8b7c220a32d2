/*
 * Turns JSON text into values and back, with one error type for reading failures. Parsing tries
 * the quick reader first; whatever that refuses goes through the nesting check to the nlohmann
 * parser, which either reads it or supplies the error text. An error's path grows outwards, by one
 * key or index for each under() call. The template instantiations at the end serve the extern
 * declarations in json.h.
 */
#include "common/json.h"

#include "common/json_plain_reader.h"

namespace velyn {

namespace {
std::string describe(JsonReadError::Kind kind) {
    switch (kind) {
    case JsonReadError::Kind::Malformed: return "malformed JSON";
    case JsonReadError::Kind::WrongType: return "wrong JSON type";
    case JsonReadError::Kind::UnknownName: return "unknown name";
    case JsonReadError::Kind::MissingRequired: return "missing required value";
    }
    return "JSON error";
}

std::string message(JsonReadError::Kind kind, const std::string& path, const std::string& detail) {
    std::string text = describe(kind);
    if (!path.empty()) text += " at " + path;
    if (!detail.empty()) text += ": " + detail;
    return text;
}
} // namespace

// The base class is built before the members, so message() sees the arguments before they are
// moved from.
JsonReadError::JsonReadError(Kind kind, std::string path, std::string detail)
    : std::runtime_error(message(kind, path, detail))
    , m_kind(kind)
    , m_path(std::move(path))
    , m_detail(std::move(detail)) {}

// Builds a new error, so that what() shows the longer path too. From "type", under(3) makes
// "[3].type" and under("proxies") then makes "proxies[3].type": a dot goes before a name but not
// before a bracket.
JsonReadError JsonReadError::under(std::string_view key) const {
    std::string path(key);
    if (!m_path.empty()) path += m_path.front() == '[' ? m_path : "." + m_path;
    return {m_kind, std::move(path), m_detail};
}

JsonReadError JsonReadError::under(std::size_t index) const {
    std::string path = "[" + std::to_string(index) + "]";
    if (!m_path.empty()) path += m_path.front() == '[' ? m_path : "." + m_path;
    return {m_kind, std::move(path), m_detail};
}

const char* jsonTypeName(const Json& value) { return value.type_name(); }

namespace {
// Refuses texts whose containers nest deeper than the limit before the parser builds anything from them.
void checkNesting(std::string_view text) {
    // Counts arrays and objects together: 256 open containers pass, the 257th throws.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                throw JsonReadError(JsonReadError::Kind::Malformed, {},
                                    "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        } else if (c == ']' || c == '}') {
            // Pairs are not matched here; the parser itself fails at a stray or wrong closer.
            --depth;
        }
    }
}
} // namespace

Json parseJson(std::string_view text) {
    Json value;
    // On false `value` may be half filled, so the library parses from the start into a value of
    // its own.
    if (detail::readPlainJson(text, value))
        return value;
    checkNesting(text);
    try {
        return Json::parse(text);
    } catch (const Json::exception& error) {
        // Besides syntax errors this covers numbers beyond the range of a double ("1e400").
        throw JsonReadError(JsonReadError::Kind::Malformed, {}, error.what());
    }
}

Json parseJson(const QString& text) {
    // Named so that the bytes outlive the view passed on.
    const QByteArray utf8 = text.toUtf8();
    return parseJson(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString dumpJson(const Json& value) {
    return fromStd(dumpJsonUtf8(value));
}

std::string dumpJsonUtf8(const Json& value) {
    // Invalid UTF-8 from the outside is replaced rather than thrown on: writing a document never fails.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace velyn

// The JSON library's classes for Json, compiled once for the whole program (see json.h).
using JsonObject = nlohmann::ordered_map<std::string, velyn::Json, std::less<>,
                                         std::allocator<std::pair<const std::string, velyn::Json>>>;
// Ensures that the map instantiated below is the very type Json uses for its objects.
static_assert(std::is_same_v<velyn::Json::object_t, JsonObject>);
template class nlohmann::basic_json<nlohmann::ordered_map>;
template struct nlohmann::ordered_map<std::string, velyn::Json, std::less<>,
                                      std::allocator<std::pair<const std::string, velyn::Json>>>;
template class nlohmann::detail::serializer<velyn::Json>;
template class nlohmann::detail::parser<velyn::Json, velyn::detail::JsonTextInput>;
template class nlohmann::detail::parser<velyn::Json, velyn::detail::JsonStringInput>;
template class nlohmann::detail::lexer<velyn::Json, velyn::detail::JsonTextInput>;
template class nlohmann::detail::lexer<velyn::Json, velyn::detail::JsonStringInput>;
template class nlohmann::detail::json_sax_dom_parser<velyn::Json>;
template class nlohmann::detail::json_sax_dom_callback_parser<velyn::Json>;
