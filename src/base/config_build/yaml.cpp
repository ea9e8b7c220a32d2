#include "config_build/yaml.h"

#include "common/worker_job.h"
#include "config_build/utf8.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace velyn {

namespace {

// ---- Code points ---------------------------------------------------------------------------------------

using utf8::decodeAt;
using utf8::sequenceLength;

// Characters that a YAML reader would not hand back as they are when written raw: control characters,
// the characters that YAML or a line-oriented reader take as line breaks (NEL, LS, PS), the byte-order mark
// and the two non-characters outside YAML's printable set. Line feed and tab are among them; where a literal
// block keeps them raw, the caller says so.
bool needsEscape(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFEFF ||
           c == 0xFFFE || c == 0xFFFF;
}

// Whitespace as the key-quoting rules understand it (the \s class of ECMAScript regular expressions).
bool isPatternSpace(char32_t c) {
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// What the writer needs to know about a text, gathered in one pass.
struct TextScan {
    bool wellFormed = true;
    bool hasLineFeed = false;
    bool hasEscapeOtherThanTabAndLineFeed = false;
    bool hasTabQuoteOrBackslash = false;

    // Whether the text goes between double quotes as it is, with nothing escaped (most texts of a profile).
    bool quotesAsItIs() const {
        return wellFormed && !hasLineFeed && !hasEscapeOtherThanTabAndLineFeed && !hasTabQuoteOrBackslash;
    }
};

TextScan scanText(std::string_view text) {
    TextScan scan;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            if (byte == '\n') {
                scan.hasLineFeed = true;
            } else if (byte == '\t' || byte == '"' || byte == '\\') {
                scan.hasTabQuoteOrBackslash = true;
            } else if (byte < 0x20 || byte == 0x7F) {
                scan.hasEscapeOtherThanTabAndLineFeed = true;
            }
            ++pos;
            continue;
        }
        const std::size_t length = sequenceLength(text, pos);
        if (length == 0) {
            scan.wellFormed = false;
            ++pos;
            continue;
        }
        if (needsEscape(decodeAt(text, pos, length)))
            scan.hasEscapeOtherThanTabAndLineFeed = true;
        pos += length;
    }
    return scan;
}

// Ill-formed bytes become U+FFFD, so that the file is valid UTF-8 whatever the input held.
std::string wellFormed(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = sequenceLength(text, pos);
        if (length == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD
            ++pos;
        } else {
            out.append(text.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

// ---- Keys ----------------------------------------------------------------------------------------------

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allOf(std::string_view text, bool (*accept)(char)) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!accept(c))
            return false;
    return true;
}

// A plain scalar that a YAML 1.2 reader (or Go's number syntax, which the core's reader accepts) resolves
// to a number: decimal and exponent forms, 0x/0o/0b forms, digit separators, infinities and NaN.
bool looksLikeNumber(std::string_view text) {
    if (text == ".nan" || text == ".NaN" || text == ".NAN")
        return true;
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    if (text == ".inf" || text == ".Inf" || text == ".INF")
        return true;
    if (text.size() > 2 && text[0] == '0') {
        const std::string_view digits = text.substr(2);
        switch (text[1]) {
        case 'x':
        case 'X':
            return allOf(digits, [](char c) {
                return isDigit(c) || c == '_' || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            });
        case 'o':
        case 'O':
            return allOf(digits, [](char c) { return (c >= '0' && c <= '7') || c == '_'; });
        case 'b':
        case 'B':
            return allOf(digits, [](char c) { return c == '0' || c == '1' || c == '_'; });
        default:
            break;
        }
    }
    // mantissa: digits[.digits] or .digits, digit separators allowed; then an optional exponent
    std::size_t pos = 0;
    const auto skipDigits = [&] {
        bool any = false;
        while (pos < text.size() && (isDigit(text[pos]) || (any && text[pos] == '_'))) {
            any = true;
            ++pos;
        }
        return any;
    };
    bool digits = skipDigits();
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        digits = skipDigits() || digits;
    }
    if (!digits)
        return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
            ++pos;
        if (pos == text.size())
            return false;
        while (pos < text.size() && isDigit(text[pos]))
            ++pos;
    }
    return pos == text.size();
}

bool isReservedWord(std::string_view key) {
    static constexpr std::array<std::string_view, 15> words = {
        "true", "false", "null", "~", "?", ":", "-", "True", "TRUE", "False", "FALSE", "Null", "NULL",
        "<<", // the merge key
        "",
    };
    for (std::string_view word : words)
        if (key == word)
            return true;
    return false;
}

// Whether a key must be written double-quoted to read back as the same text. The first group of tests is
// the program's long-standing rule set; the rest closes the gaps in it (empty keys, quote and tag
// indicators, number forms, control characters, document markers, the merge key).
bool keyNeedsQuotes(std::string_view key) {
    if (isReservedWord(key) || looksLikeNumber(key))
        return true;

    static constexpr std::string_view leadingIndicators = "{}[]>,&*#|@%'\"!`";
    if (leadingIndicators.find(key.front()) != std::string_view::npos)
        return true;
    if (key.starts_with("- ") || key.starts_with("? ") || key.starts_with("--- ") || key.starts_with("... "))
        return true;

    // Walk the code points: whitespace at either end, ": " or a final ":", " #", and anything escaped.
    char32_t previous = 0;
    bool first = true;
    for (std::size_t pos = 0; pos < key.size();) {
        const std::size_t length = sequenceLength(key, pos);
        if (length == 0)
            return true;
        const char32_t c = decodeAt(key, pos, length);
        if (needsEscape(c))
            return true;
        const bool space = isPatternSpace(c);
        if (first && space)
            return true;
        if (previous == ':' && space)
            return true;
        if (c == '#' && isPatternSpace(previous) && !first)
            return true;
        previous = c;
        first = false;
        pos += length;
    }
    return previous == ':' || isPatternSpace(previous);
}

// ---- Writer --------------------------------------------------------------------------------------------

class Writer {
public:
    explicit Writer(std::string& out)
        : m_out(out) {}

    // Writes `value` from the current position; every further line of it starts with `indent` blanks.
    void value(const Json& value, std::size_t indent) {
        switch (value.type()) {
        case Json::value_t::object:
            if (value.empty()) {
                m_out += "{}\n";
            } else {
                entries(value, indent);
            }
            return;
        case Json::value_t::array:
            if (value.empty()) {
                m_out += "[]\n";
            } else {
                items(value, indent);
            }
            return;
        case Json::value_t::string:
            text(value.get_ref<const std::string&>(), indent);
            return;
        case Json::value_t::null:
            m_out += "null\n";
            return;
        case Json::value_t::boolean:
            m_out += value.get<bool>() ? "true\n" : "false\n";
            return;
        case Json::value_t::number_integer:
            integer(value.get<std::int64_t>());
            return;
        case Json::value_t::number_unsigned:
            integer(value.get<std::uint64_t>());
            return;
        case Json::value_t::number_float:
            real(value.get<double>());
            return;
        case Json::value_t::binary:
            throw YamlEncodeError("binary data has no YAML form");
        case Json::value_t::discarded:
            throw YamlEncodeError("a discarded JSON value has no YAML form");
        }
    }

private:
    static bool isBlock(const Json& value) {
        return (value.is_object() || value.is_array()) && !value.empty();
    }

    void pad(std::size_t indent) { m_out.append(indent, ' '); }

    void entries(const Json& map, std::size_t indent) {
        bool first = true;
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!first)
                pad(indent);
            first = false;
            key(it.key());
            if (isBlock(it.value())) {
                m_out += ":\n";
                pad(indent + 2);
            } else {
                m_out += ": ";
            }
            value(it.value(), indent + 2);
        }
    }

    void items(const Json& list, std::size_t indent) {
        bool first = true;
        for (const Json& element : list) {
            if (!first)
                pad(indent);
            first = false;
            m_out += "- ";
            value(element, indent + 2);
        }
    }

    void key(const std::string& key) {
        if (!scanText(key).wellFormed) {
            quoted(wellFormed(key));
        } else if (keyNeedsQuotes(key)) {
            quoted(key);
        } else {
            m_out += key;
        }
    }

    void text(const std::string& text, std::size_t indent) {
        if (text.empty()) {
            m_out += "\"\"\n";
            return;
        }
        const TextScan scan = scanText(text);
        if (scan.quotesAsItIs()) {
            m_out += '"';
            m_out += text;
            m_out += "\"\n";
            return;
        }
        if (!scan.wellFormed) {
            this->text(wellFormed(text), indent);
            return;
        }
        // A literal block cannot escape anything but keeps tabs and line feeds raw. A document that is one
        // text alone would need its block lines at column 0, which readers reject; it is quoted.
        if (scan.hasLineFeed && !scan.hasEscapeOtherThanTabAndLineFeed && indent > 0 &&
            literalKeepsText(text)) {
            literal(text, indent);
        } else {
            quoted(text);
            m_out += '\n';
        }
    }

    // A literal block reads back as the same text unless its indentation would be guessed from a line that
    // starts with a blank, its kept-one-line-feed ending would drop further line feeds, or it has no
    // content line at all (a lone line feed).
    static bool literalKeepsText(std::string_view text) {
        if (text.ends_with("\n\n") || text == "\n")
            return false;
        const std::size_t firstContent = text.find_first_not_of('\n');
        const char lead = text[firstContent];
        return lead != ' ' && lead != '\t';
    }

    void literal(std::string_view text, std::size_t indent) {
        const bool keepFinalLineFeed = text.back() == '\n';
        if (keepFinalLineFeed)
            text.remove_suffix(1);
        m_out += keepFinalLineFeed ? "|" : "|-";
        std::size_t start = 0;
        while (true) {
            const std::size_t end = text.find('\n', start);
            m_out += '\n';
            pad(indent);
            m_out.append(
                text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
        m_out += '\n';
    }

    // Double-quoted scalar; `text` is well-formed UTF-8.
    void quoted(std::string_view text) {
        m_out += '"';
        std::size_t runStart = 0;
        const auto flush = [&](std::size_t pos) { m_out.append(text.substr(runStart, pos - runStart)); };
        for (std::size_t pos = 0; pos < text.size();) {
            const auto byte = static_cast<unsigned char>(text[pos]);
            if (byte < 0x80) {
                if (byte == '"' || byte == '\\' || byte < 0x20 || byte == 0x7F) {
                    flush(pos);
                    escape(byte);
                    runStart = pos + 1;
                }
                ++pos;
                continue;
            }
            const std::size_t length = sequenceLength(text, pos);
            const char32_t c = decodeAt(text, pos, length);
            if (needsEscape(c)) {
                flush(pos);
                escape(c);
                runStart = pos + length;
            }
            pos += length;
        }
        flush(text.size());
        m_out += '"';
    }

    // Escaped code points are never above U+FFFF here: those are written as they are.
    void escape(char32_t c) {
        if (!utf8::appendShortEscape(m_out, c))
            utf8::appendUnicodeEscape(m_out, static_cast<char16_t>(c), true);
    }

    template <typename Integer> void integer(Integer number) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        m_out.append(buffer, result.ptr);
        m_out += '\n';
    }

    void real(double number) {
        if (std::isnan(number)) {
            m_out += ".nan\n";
        } else if (std::isinf(number)) {
            m_out += number > 0 ? ".inf\n" : "-.inf\n";
        } else {
            char buffer[32];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
            const std::string_view digits(buffer, static_cast<std::size_t>(result.ptr - buffer));
            m_out += digits;
            // keep a whole real number a real number when read back
            if (digits.find_first_of(".e") == std::string_view::npos)
                m_out += ".0";
            m_out += '\n';
        }
    }

    std::string& m_out;
};

} // namespace

std::string Yaml::encodeUtf8(const Json& value) const {
    std::string out;
    Writer(out).value(value, 0);
    return out;
}

QString Yaml::encode(const Json& value) const {
    return fromStd(encodeUtf8(value));
}

const Yaml& yaml() {
    static const Yaml instance;
    return instance;
}

QCoro::Task<QString> encodeYamlTask(Json value) {
    return runWorkerJob([value = std::move(value)] { return yaml().encode(value); });
}

} // namespace velyn
