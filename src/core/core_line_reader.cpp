/*
 * Cuts a byte stream into lines ended by LF, CR or CRLF, wherever the chunk borders fall. feed
 * returns the lines completed by a chunk and keeps the rest in m_pending; finish hands out that
 * rest when the input ends. For example, "ab\r" followed by "\ncd\n" gives "ab" and "cd", with no
 * empty line between them. Lines are decoded as UTF-8 unless they reach the raw length limit.
 */
#include "core/core_line_reader.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace velyn {

CoreInputLine CoreLineReader::decode(QByteArrayView bytes) {
    // Stateless: a sequence cut off at the end of the line is an error, not something to wait for.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return CoreInputLine{QString(), false};
    return CoreInputLine{std::move(text), true};
}

bool CoreLineReader::isWellFormedUtf8(QByteArrayView bytes) {
    // Unicode's table of well-formed byte sequences: no overlong forms, no surrogates, nothing past
    // U+10FFFF. Runs of ASCII, most of the core's output, are passed over eight bytes at a time.
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    while (at < end) {
        if (end - at >= 8) {
            std::uint64_t word;
            // Copied instead of read through a cast pointer, because the position need not be
            // aligned for a 64-bit read. The mask picks the top bit of each byte, which ASCII
            // leaves clear.
            std::memcpy(&word, at, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0) {
                at += 8;
                continue;
            }
        }
        const unsigned char lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        int length = 0;
        // The permitted range of the second byte, narrowed for four lead bytes. E0 80 80 fails
        // because 80 is below A0 (overlong), and ED A0 80 fails because A0 is above 9F (a
        // surrogate).
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The length test comes first, so a sequence cut off by the end is refused before its
        // second byte is read.
        if (end - at < length || at[1] < low || at[1] > high)
            return false;
        for (int i = 2; i < length; ++i)
            if (at[i] < 0x80 || at[i] > 0xBF)
                return false;
        at += length;
    }
    return true;
}

CoreInputLine CoreLineReader::take(QByteArrayView bytes) const {
    // A negative limit turns raw lines off. A raw line is marked well-formed without having been
    // checked.
    if (m_rawLineBytes >= 0 && bytes.size() >= m_rawLineBytes)
        return CoreInputLine{QString(), true, bytes.toByteArray()};
    return decode(bytes);
}

CoreInputLine CoreLineReader::takePending() {
    // A long line gathered from many chunks is handed on as it is, not copied.
    if (m_rawLineBytes >= 0 && m_pending.size() >= m_rawLineBytes)
        return CoreInputLine{QString(), true, std::exchange(m_pending, {})};
    CoreInputLine line = decode(m_pending);
    m_pending.clear();
    return line;
}

QList<CoreInputLine> CoreLineReader::feed(QByteArrayView chunk) {
    QList<CoreInputLine> lines;
    if (chunk.isEmpty())
        return lines;
    if (m_skipLineFeed) {
        // The previous chunk ended in CR, so a leading LF belongs to that line end. An empty chunk
        // returns before this point and leaves the flag set.
        m_skipLineFeed = false;
        if (chunk.front() == '\n')
            chunk = chunk.sliced(1);
    }

    const char* begin = chunk.data();
    const char* end = begin + chunk.size();
    const char* lineStart = begin;
    const auto isTerminator = [](char c) { return c == '\n' || c == '\r'; };
    for (const char* cursor = std::find_if(begin, end, isTerminator); cursor != end;
         cursor = std::find_if(cursor, end, isTerminator)) {
        const QByteArrayView piece(lineStart, cursor - lineStart);
        // A line lying wholly inside this chunk is taken straight from it, without passing through
        // the buffer.
        if (m_pending.isEmpty()) {
            lines.append(take(piece));
        } else {
            m_pending.append(piece);
            lines.append(takePending());
        }
        if (*cursor == '\r') {
            if (cursor + 1 == end) {
                m_skipLineFeed = true;
            } else if (cursor[1] == '\n') {
                ++cursor;
            }
        }
        lineStart = ++cursor;
    }
    m_pending.append(QByteArrayView(lineStart, end - lineStart));
    return lines;
}

// Gives nothing when the input ended with a terminator, so no empty last line appears.
std::optional<CoreInputLine> CoreLineReader::finish() {
    m_skipLineFeed = false;
    if (m_pending.isEmpty())
        return std::nullopt;
    return takePending();
}

} // namespace velyn
