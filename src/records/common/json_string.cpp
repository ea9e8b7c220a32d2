/*
 * Escapes text byte by byte straight into the caller's buffer. Bytes from 0x80 up are copied as
 * they are, so multi-byte UTF-8 sequences stay whole.
 */
#include "common/json_string.h"

namespace velyn {

void appendJsonString(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.reserve(out.size() + utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += R"(\")";
            break;
        case '\\':
            out += R"(\\)";
            break;
        case '\b':
            out += R"(\b)";
            break;
        case '\f':
            out += R"(\f)";
            break;
        case '\n':
            out += R"(\n)";
            break;
        case '\r':
            out += R"(\r)";
            break;
        case '\t':
            out += R"(\t)";
            break;
        default:
            // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed
            // and count as a control character.
            if (static_cast<unsigned char>(c) < 0x20) {
                out += R"(\u00)";
                // The high half comes first: 0x1f ends as 1 then f.
                out += kHex[static_cast<unsigned char>(c) >> 4];
                out += kHex[static_cast<unsigned char>(c) & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

} // namespace velyn
