#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QString>

#include <optional>

namespace velyn {

// One line of the core's input. Lines that are not well-formed UTF-8 are never repaired: `text` stays
// empty and `wellFormed` false, so that the reader of the line can report it. A line at least as long as
// the reader's raw-line length is not decoded at all: it comes as its bytes in `raw` (and an empty
// `text`), for its reader to check and decode away from the thread that reads the connection.
struct CoreInputLine {
    QString text;
    bool wellFormed = true;
    QByteArray raw;

    bool isRaw() const { return !raw.isEmpty(); }

    friend bool operator==(const CoreInputLine&, const CoreInputLine&) = default;
};

// Turns the byte chunks of one connection into lines. A line ends with LF, CRLF or a lone CR, also when
// the CR and the LF arrive in different chunks. All three are ASCII bytes, which never occur inside a
// multi-byte UTF-8 sequence, so the bytes are split first and each whole line is then decoded strictly;
// a character split across chunks therefore decodes as well as one that arrived in one piece.
class CoreLineReader {
public:
    // Lines of `rawLineBytes` bytes or more are handed on undecoded (see CoreInputLine); by default none.
    explicit CoreLineReader(qsizetype rawLineBytes = -1)
        : m_rawLineBytes(rawLineBytes) {}

    // Takes the next chunk and hands back the lines it completed, in order.
    QList<CoreInputLine> feed(QByteArrayView chunk);
    // The same for what `device` holds now. While a long line is gathered, the bytes are read straight
    // into its room, not copied there from a chunk of their own: the line is megabytes, read on the
    // thread that serves the connection.
    QList<CoreInputLine> readFrom(QIODevice& device);

    // The input has ended: the unterminated rest, if any, is the last line.
    std::optional<CoreInputLine> finish();

    static CoreInputLine decode(QByteArrayView bytes);

    // Whether the bytes are well-formed UTF-8, by the same rule as decode().
    static bool isWellFormedUtf8(QByteArrayView bytes);

private:
    CoreInputLine take(QByteArrayView bytes) const;
    bool gatheringLongLine() const { return m_rawLineBytes >= 0 && m_pending.size() >= m_rawLineBytes; }
    CoreInputLine takePending();

    qsizetype m_rawLineBytes;
    QByteArray m_pending;
    // The length of the last long line gathered from chunks: the next one (a list polled every second) is
    // likely about as long, and gets its room at once rather than a copy at every growth.
    qsizetype m_lastLongLine = 0;
    bool m_skipLineFeed = false; // the previous chunk ended in CR; a LF right after belongs to it
};

} // namespace velyn
