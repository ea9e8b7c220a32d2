#include "core/core_line_reader.h"

#include <QStringDecoder>

#include <algorithm>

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
            lines.append(decode(piece));
        } else {
            m_pending.append(piece);
            lines.append(decode(m_pending));
            m_pending.clear();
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

std::optional<CoreInputLine> CoreLineReader::finish() {
    m_skipLineFeed = false;
    if (m_pending.isEmpty())
        return std::nullopt;
    CoreInputLine line = decode(m_pending);
    m_pending.clear();
    return line;
}

} // namespace velyn
