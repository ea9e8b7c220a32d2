#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Decoding of UTF-8 for the writers that must look at code points (the YAML encoder, the script-safe JSON
// writer), and the escapes their double-quoted strings share. Inputs come from outside and may be
// ill-formed; callers replace such bytes with U+FFFD.
namespace velyn::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed sequence at `pos`, or 0 when the bytes there are not one (overlong forms,
// surrogates and values past U+10FFFF included).
inline std::size_t sequenceLength(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const auto continuation = [&](std::size_t i) {
        return pos + i < text.size() && (byte(i) & 0xC0) == 0x80;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        if (lead == 0xE0 && byte(1) < 0xA0)
            return 0; // overlong
        if (lead == 0xED && byte(1) >= 0xA0)
            return 0; // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        if (lead == 0xF0 && byte(1) < 0x90)
            return 0; // overlong
        if (lead == 0xF4 && byte(1) >= 0x90)
            return 0; // past U+10FFFF
        return 4;
    }
    return 0;
}

// The code point of a well-formed sequence of `length` bytes at `pos`.
inline char32_t decodeAt(std::string_view text, std::size_t pos, std::size_t length) {
    const auto byte = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(text[pos + i]));
    };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
        return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    case 4:
        return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
               (byte(3) & 0x3F);
    default:
        return kReplacement;
    }
}

// Appends the two-character escape of `c` inside a double-quoted string, when it has one (quote, backslash,
// line feed, carriage return, tab), and says whether it had.
inline bool appendShortEscape(std::string& out, char32_t c) {
    switch (c) {
    case '"':
        out += "\\\"";
        return true;
    case '\\':
        out += "\\\\";
        return true;
    case '\n':
        out += "\\n";
        return true;
    case '\r':
        out += "\\r";
        return true;
    case '\t':
        out += "\\t";
        return true;
    default:
        return false;
    }
}

// Appends "\uXXXX" for one UTF-16 code unit, in the hex digits of the writer's own style.
inline void appendUnicodeEscape(std::string& out, char16_t unit, bool upperCaseDigits) {
    const char* digits = upperCaseDigits ? "0123456789ABCDEF" : "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(unit >> shift) & 0xF];
}

} // namespace velyn::utf8
