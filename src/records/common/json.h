#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <stdexcept>
#include <string>

namespace velyn {

// Key order matters (written documents and the core's configuration keep it) and snowflake identifiers
// exceed 2^53, so every JSON value of the program is an insertion-ordered document with exact integers.
using Json = nlohmann::ordered_json;

// The JSON library's classes for Json are compiled once, in json.cpp (the library defines every member inside
// its class: a unit still reads them and may inline the small ones, but no longer compiles the parser, the
// serializer and the value class's members itself). Parsing reads from a character pointer (literals, byte
// arrays) or from a std::string.
namespace detail {
using JsonTextInput = nlohmann::detail::iterator_input_adapter<const char*>;
using JsonStringInput = nlohmann::detail::iterator_input_adapter<std::string::const_iterator>;
} // namespace detail

} // namespace velyn

extern template class nlohmann::basic_json<nlohmann::ordered_map>;
extern template struct nlohmann::ordered_map<std::string, velyn::Json, std::less<>,
                                             std::allocator<std::pair<const std::string, velyn::Json>>>;
extern template class nlohmann::detail::serializer<velyn::Json>;
extern template class nlohmann::detail::parser<velyn::Json, velyn::detail::JsonTextInput>;
extern template class nlohmann::detail::parser<velyn::Json, velyn::detail::JsonStringInput>;
extern template class nlohmann::detail::lexer<velyn::Json, velyn::detail::JsonTextInput>;
extern template class nlohmann::detail::lexer<velyn::Json, velyn::detail::JsonStringInput>;
extern template class nlohmann::detail::json_sax_dom_parser<velyn::Json>;
extern template class nlohmann::detail::json_sax_dom_callback_parser<velyn::Json>;

namespace velyn {

// The one failure of every JSON reader. `path` names where in the document the reader gave up
// ("proxies[3].type"), so that a log line says what was wrong with a reply or a stored document.
class JsonReadError : public std::runtime_error {
public:
    enum class Kind {
        Malformed,       // the text is not JSON at all
        WrongType,       // a value of another JSON type than the field's
        UnknownName,     // an enumeration name (or stored form) outside the enumeration's values
        MissingRequired, // a required value is missing or null
    };

    JsonReadError(Kind kind, std::string path, std::string detail);

    Kind kind() const { return m_kind; }
    const std::string& path() const { return m_path; }
    const std::string& detail() const { return m_detail; }

    // The same error seen from the enclosing object or array.
    JsonReadError under(std::string_view key) const;
    JsonReadError under(std::size_t index) const;

private:
    Kind m_kind;
    std::string m_path;
    std::string m_detail;
};

const char* jsonTypeName(const Json& value);

// How deeply containers may nest in a JSON value. Values are copied, compared and written recursively, so a
// hostile text nested thousands of levels deep would exhaust the stack; such texts count as malformed.
inline constexpr int kMaxJsonDepth = 256;

// Parses a JSON text; malformed text (also text nested deeper than kMaxJsonDepth) fails with
// JsonReadError::Kind::Malformed.
Json parseJson(std::string_view text);
Json parseJson(const QString& text);

// Compact text form, as the core and the preferences store expect it.
QString dumpJson(const Json& value);
// The same in UTF-8, for text that goes out as bytes (the core's command lines).
std::string dumpJsonUtf8(const Json& value);

inline std::string toStd(const QString& text) { return text.toStdString(); }
inline QString fromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace velyn
