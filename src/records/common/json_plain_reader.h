#pragma once

#include "common/json.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velyn::detail {

// Reads a JSON text into `out` exactly as the library's parser would, but several times faster: the core's
// long replies (a connection list every second, the parsed profile, a latency test's thousands of answers)
// are read on every poll, and the library's reader handles them a character at a time. It covers the texts
// the program meets every day; false, with `out` left unspecified, for anything it leaves to the library:
// malformed text, a byte order mark, unusual escapes (lone surrogates), numbers that are not short whole
// numbers when the library refuses them, and nesting beyond kMaxJsonDepth. The caller then parses the text
// there, so that errors are the library's own.
bool readPlainJson(std::string_view text, Json& out);

inline bool isContinuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return c >= low && c <= high;
}

// The length of the well-formed UTF-8 sequence at `p` (the library refuses the others), or 0.
inline std::size_t utf8SequenceLength(const char* p, const char* end) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    const std::size_t left = static_cast<std::size_t>(end - p);
    const unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && isContinuation(byte(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3)
            return 0;
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return isContinuation(byte(1), low, high) && isContinuation(byte(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4)
            return 0;
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return isContinuation(byte(1), low, high) && isContinuation(byte(2)) && isContinuation(byte(3)) ? 4
                                                                                                        : 0;
    }
    return 0;
}

template <typename Out> void appendUtf8(Out& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The reader itself, open to readers that build the program's records straight from a text (the core's
// connection list every second) instead of from a document: they take its strings, numbers and members one
// at a time and hand anything unusual back to the library, like readPlainJson.
class PlainReader {
public:
    explicit PlainReader(std::string_view text)
        : m_p(text.data())
        , m_end(text.data() + text.size()) {}

    bool read(Json& out) {
        skipSpace();
        if (!value(out, 0))
            return false;
        skipSpace();
        return m_p == m_end;
    }

    // Reads any value at `depth` (the containers around it), as read() does.
    bool value(Json& out, int depth) {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{':
            return object(out, depth + 1);
        case '[':
            return array(out, depth + 1);
        case '"':
            out = Json::string_t();
            return string(out.get_ref<Json::string_t&>());
        case 't':
            out = true;
            return word("true");
        case 'f':
            out = false;
            return word("false");
        case 'n':
            out = nullptr;
            return word("null");
        default:
            return number(out);
        }
    }

private:
    bool object(Json& out, int depth) {
        if (depth > kMaxJsonDepth)
            return false;
        ++m_p;
        // The members are gathered first and the object is built at its final size: its keys are constant,
        // so each growth of a half-built object would copy every one of them.
        const std::size_t first = m_members.size();
        skipSpace();
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
            out = Json::object();
            return true;
        }
        while (true) {
            std::string key;
            if (m_p == m_end || *m_p != '"' || !string(key))
                return false;
            skipSpace();
            if (m_p == m_end || *m_p != ':')
                return false;
            ++m_p;
            skipSpace();
            Json member;
            if (!value(member, depth))
                return false;
            m_members.emplace_back(std::move(key), std::move(member));
            if (!endOfMember('}')) {
                if (!m_closed)
                    return false;
                break;
            }
        }
        const auto gathered = m_members.begin() + static_cast<std::ptrdiff_t>(first);
        out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        members.reserve(m_members.size() - first);
        // A large object (a map of thousands of names) is checked for repeated keys at once, rather than
        // each key against all before it.
        const bool checkEach = !keysDistinct(gathered, m_members.end());
        for (auto member = gathered; member != m_members.end(); ++member) {
            auto& [key, value] = *member;
            // A repeated key keeps its first place and takes the last value, as with the library.
            const auto same = checkEach ? std::find_if(members.begin(), members.end(),
                                                       [&](const auto& kept) { return kept.first == key; })
                                        : members.end();
            if (same != members.end())
                same->second = std::move(value);
            else
                members.Json::object_t::Container::emplace_back(std::move(key), std::move(value));
        }
        m_members.resize(first);
        return true;
    }

    using Members = std::vector<std::pair<std::string, Json>>;

    // True when the keys are known to differ; false when some may repeat (a small object is not checked).
    static bool keysDistinct(Members::const_iterator begin, Members::const_iterator end) {
        constexpr std::ptrdiff_t kSmall = 16;
        if (end - begin <= kSmall)
            return false;
        std::unordered_set<std::string_view> keys;
        keys.reserve(static_cast<std::size_t>(end - begin));
        for (auto member = begin; member != end; ++member)
            if (!keys.insert(member->first).second)
                return false;
        return true;
    }

    bool array(Json& out, int depth) {
        if (depth > kMaxJsonDepth)
            return false;
        ++m_p;
        out = Json::array();
        auto& elements = out.get_ref<Json::array_t&>();
        skipSpace();
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        while (true) {
            skipSpace();
            elements.emplace_back();
            if (!value(elements.back(), depth))
                return false;
            if (!endOfMember(']'))
                return m_closed;
        }
    }

public:
    // After a member: true when a comma follows (and is passed), false at the closing bracket (m_closed
    // true) or at anything else (m_closed false).
    bool endOfMember(char close) {
        skipSpace();
        m_closed = false;
        if (m_p == m_end)
            return false;
        if (*m_p == ',') {
            ++m_p;
            skipSpace();
            return true;
        }
        if (*m_p == close) {
            ++m_p;
            m_closed = true;
        }
        return false;
    }

    // At an opening quote: reads the string's UTF-8 text into `out`.
    bool string(std::string& out) {
        ++m_p; // the opening quote
        out.clear();
        StringWriter writer(out);
        const bool read = decodeString(writer);
        writer.finish();
        return read;
    }

private:
    // Writes a string's text through a pointer into room made ahead of it, rather than appending piece by
    // piece: a whole document may come as one string, with an escaped quote every few characters.
    class StringWriter {
    public:
        explicit StringWriter(std::string& out)
            : m_out(out) {
            // The room the string has already (its own buffer, or one reused for many strings), within
            // reason: all of it is written over.
            out.resize(std::min<std::size_t>(out.capacity(), kStartRoom));
            m_at = out.data();
            m_limit = m_at + out.size();
        }

        // Makes room for `count` more bytes; `rawLeft` is the raw text left, which the rest of the decoded
        // string never exceeds.
        void need(std::size_t count, std::size_t rawLeft) {
            if (static_cast<std::size_t>(m_limit - m_at) >= count)
                return;
            const std::size_t length = static_cast<std::size_t>(m_at - m_out.data());
            std::size_t size = std::max(length + count, 2 * m_out.size());
            // A long one gets the room of the rest of the text at once, rather than a copy at every growth.
            if (length >= kLongString)
                size = std::max(size, length + rawLeft);
            m_out.resize(size);
            m_at = m_out.data() + length;
            m_limit = m_out.data() + m_out.size();
        }
        void push_back(char c) { *m_at++ = c; }
        void append(const char* from, std::size_t count) {
            std::memcpy(m_at, from, count);
            m_at += count;
        }
        void finish() { m_out.resize(static_cast<std::size_t>(m_at - m_out.data())); }

    private:
        static constexpr std::size_t kStartRoom = 256;
        static constexpr std::size_t kLongString = 64 * 1024;

        std::string& m_out;
        char* m_at = nullptr;
        char* m_limit = nullptr;
    };

    bool decodeString(StringWriter& out) {
        while (true) {
            const char* run = m_p;
            while (m_p != m_end) {
                const auto c = static_cast<unsigned char>(*m_p);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                    break;
                ++m_p;
            }
            // Room for the run, and for the escape or the character after it (at most four bytes).
            out.need(static_cast<std::size_t>(m_p - run) + 4, static_cast<std::size_t>(m_end - run) + 4);
            out.append(run, static_cast<std::size_t>(m_p - run));
            if (m_p == m_end)
                return false;
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c >= 0x80) {
                const std::size_t length = utf8SequenceLength(m_p, m_end);
                if (length == 0)
                    return false;
                out.append(m_p, length);
                m_p += length;
                continue;
            }
            if (!escape(out))
                return false;
        }
    }

    bool escape(StringWriter& out) {
        ++m_p; // the backslash
        if (m_p == m_end)
            return false;
        const char c = *m_p++;
        switch (c) {
        case '"': out.push_back('"'); return true;
        case '\\': out.push_back('\\'); return true;
        case '/': out.push_back('/'); return true;
        case 'b': out.push_back('\b'); return true;
        case 'f': out.push_back('\f'); return true;
        case 'n': out.push_back('\n'); return true;
        case 'r': out.push_back('\r'); return true;
        case 't': out.push_back('\t'); return true;
        case 'u': break;
        default: return false;
        }
        std::uint32_t code = 0;
        if (!hex4(code))
            return false;
        if (code >= 0xDC00 && code <= 0xDFFF)
            return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                return false;
            m_p += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, code);
        return true;
    }

    bool hex4(std::uint32_t& code) {
        if (m_end - m_p < 4)
            return false;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_p++;
            std::uint32_t digit = 0;
            if (c >= '0' && c <= '9')
                digit = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
            code = code * 16 + digit;
        }
        return true;
    }

public:
    // At a number's first character: reads it as the library would.
    bool number(Json& out) {
        const char* start = m_p;
        const bool negative = *m_p == '-';
        if (negative)
            ++m_p;
        const char* digits = m_p;
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        if (*m_p == '0')
            ++m_p;
        else
            skipDigits();
        const std::size_t wholeDigits = static_cast<std::size_t>(m_p - digits);
        bool whole = true;
        if (m_p != m_end && *m_p == '.') {
            whole = false;
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            skipDigits();
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            whole = false;
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            skipDigits();
        }
        // Nineteen digits always fit 64 bits; longer whole numbers, negative ones beyond the signed range and
        // fractions are the library's to read, as it reads them in a document (a whole number too large
        // for 64 bits becomes a fraction).
        std::uint64_t magnitude = 0;
        if (whole && wholeDigits <= 19) {
            for (const char* p = digits; p != digits + wholeDigits; ++p)
                magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
        }
        constexpr auto kLargestSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        if (!whole || wholeDigits > 19 || (negative && magnitude > kLargestSigned))
            return libraryNumber(start, out);
        if (negative)
            out = -static_cast<Json::number_integer_t>(magnitude);
        else
            out = static_cast<Json::number_unsigned_t>(magnitude);
        return true;
    }

private:
    bool libraryNumber(const char* start, Json& out) const {
        try {
            out = Json::parse(start, m_p);
        } catch (const Json::exception&) {
            return false;
        }
        return true;
    }

public:
    // At a literal: passes it when it is `expected`.
    bool word(std::string_view expected) {
        if (static_cast<std::size_t>(m_end - m_p) < expected.size() ||
            std::string_view(m_p, expected.size()) != expected)
            return false;
        m_p += expected.size();
        return true;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void skipDigits() {
        while (m_p != m_end && isDigit(*m_p))
            ++m_p;
    }

public:
    // The next character, or '\0' at the end of the text.
    char peek() const { return m_p == m_end ? '\0' : *m_p; }
    // Passes the next character when it is `c`.
    bool pass(char c) {
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }
    bool atEnd() const { return m_p == m_end; }
    bool closed() const { return m_closed; }
    const char* position() const { return m_p; }
    const char* end() const { return m_end; }

    // Moves on to `p`, which lies ahead in the text (past a value known to be there).
    void moveTo(const char* p) { m_p = p; }

    void skipSpace() {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

private:
    const char* m_p;
    const char* m_end;
    bool m_closed = false;
    // The members of the objects being read, innermost last.
    Members m_members;
};

} // namespace velyn::detail
