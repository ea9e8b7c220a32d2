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

QList<CoreInputLine> CoreLineReader::readFrom(QIODevice& device) {
    const qint64 available = device.bytesAvailable();
    if (available <= 0)
        return {};
    if (!gatheringLongLine() || m_skipLineFeed)
        return feed(device.readAll());
    const qsizetype start = m_pending.size();
    if (m_pending.capacity() < start + available)
        m_pending.reserve(std::max(start + available, 2 * m_pending.capacity()));
    m_pending.resize(start + available);
    const qint64 read = device.read(m_pending.data() + start, available);
    m_pending.resize(start + std::max<qint64>(read, 0));
    const auto isTerminator = [](char c) { return c == '\n' || c == '\r'; };
    const char* const end = m_pending.constData() + m_pending.size();
    const char* const terminator = std::find_if(m_pending.constData() + start, end, isTerminator);
    if (terminator == end)
        return {};
    // The line ends within what came: it goes on as it is, and what follows its end goes through as a
    // chunk of its own.
    const qsizetype lineEnd = terminator - m_pending.constData();
    qsizetype restFrom = lineEnd + 1;
    if (*terminator == '\r') {
        if (terminator + 1 == end)
            m_skipLineFeed = true;
        else if (terminator[1] == '\n')
            ++restFrom;
    }
    const QByteArray rest = m_pending.sliced(restFrom);
    m_pending.truncate(lineEnd);
    QList<CoreInputLine> lines{takePending()};
    lines.append(feed(rest));
    return lines;
}

std::optional<CoreInputLine> CoreLineReader::finish() {
    m_skipLineFeed = false;
    if (m_pending.isEmpty())
        return std::nullopt;
    return takePending();
}

} // namespace velyn
