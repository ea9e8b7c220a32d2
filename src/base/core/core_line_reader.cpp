#include "core/core_line_reader.h"

#include <QStringDecoder>

#include <algorithm>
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
    // The toolkit's check follows the same table as its decoder (no overlong forms, no surrogates, nothing
    // past U+10FFFF), so a long line checked here is accepted exactly when `decode` would accept it.
    return bytes.isValidUtf8();
}

CoreInputLine CoreLineReader::take(QByteArrayView bytes) const {
    if (m_rawLineBytes >= 0 && bytes.size() >= m_rawLineBytes)
        return CoreInputLine{QString(), true, bytes.toByteArray()};
    return decode(bytes);
}

CoreInputLine CoreLineReader::takePending() {
    // A long line gathered from many chunks is handed on as it is, not copied.
    if (m_rawLineBytes >= 0 && m_pending.size() >= m_rawLineBytes) {
        m_lastLongLine = m_pending.size();
        return CoreInputLine{QString(), true, std::exchange(m_pending, {})};
    }
    CoreInputLine line = decode(m_pending);
    m_pending.clear();
    return line;
}

QList<CoreInputLine> CoreLineReader::feed(QByteArrayView chunk) {
    QList<CoreInputLine> lines;
    if (chunk.isEmpty())
        return lines;
    if (m_skipLineFeed) {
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
    if (m_rawLineBytes >= 0 && m_pending.size() >= m_rawLineBytes && m_pending.capacity() < m_lastLongLine)
        m_pending.reserve(m_lastLongLine + m_lastLongLine / 8);
    return lines;
}

std::optional<CoreInputLine> CoreLineReader::finish() {
    m_skipLineFeed = false;
    if (m_pending.isEmpty())
        return std::nullopt;
    return takePending();
}

} // namespace velyn
