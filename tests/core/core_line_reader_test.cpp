/*
 * Checks that a reader cuts incoming bytes into the same lines however the bytes are chunked. A
 * table of small cases runs through readAll(), which feeds the chunks in order and then asks
 * finish() for the unterminated rest. Later tests build readers with a small raw length, from
 * which on a line is handed over as bytes, and compare reading from a device with feeding. The
 * last one holds the check of raw bytes against the decoder.
 */
#include "core/core_line_reader.h"

#include <gtest/gtest.h>

#include <QIODevice>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace velyn {
namespace {

struct SplitCase {
    const char* name;
    QList<QByteArray> chunks;
    QStringList lines; // "<bad>" marks a line that is not well-formed UTF-8
    // False leaves out finish(), so a tail without a terminator must stay inside the reader:
    // "a\nrest" then yields only "a".
    bool finish = true;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

QStringList readAll(const SplitCase& c) {
    CoreLineReader reader;
    QStringList lines;
    const auto take = [&](const CoreInputLine& line) { lines << (line.wellFormed ? line.text : "<bad>"); };
    for (const QByteArray& chunk : c.chunks)
        for (const CoreInputLine& line : reader.feed(chunk))
            take(line);
    if (c.finish)
        if (auto last = reader.finish())
            take(*last);
    return lines;
}

class CoreLineReaderTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CoreLineReaderTest, SplitsAndDecodes) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(readAll(c), c.lines) << c.name;
}

// A CR ends a line by itself, and an LF right after it belongs to the same end, even in the next
// chunk. So "\n\r\n\r" is LF, CRLF, CR, giving three empty lines, and finish() adds no fourth.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreLineReaderTest,
    ::testing::Values(
        SplitCase{"line feed", {"a\nb\n"}, {"a", "b"}}, SplitCase{"crlf", {"a\r\nb\r\n"}, {"a", "b"}},
        SplitCase{"lone cr", {"a\rb\r"}, {"a", "b"}},
        SplitCase{"crlf split across chunks", {"a\r", "\nb\n"}, {"a", "b"}},
        SplitCase{"cr then other text", {"a\r", "b\n"}, {"a", "b"}},
        SplitCase{"empty lines kept", {"\n\r\n\r"}, {"", "", ""}},
        SplitCase{"line across chunks", {"ab", "cd", "e\n"}, {"abcde"}},
        SplitCase{"unterminated tail at end", {"a\nrest"}, {"a", "rest"}},
        SplitCase{"unterminated tail kept until end", {"a\nrest"}, {"a"}, false},
        SplitCase{"character split across chunks", {"\xc3", "\xa9\n"}, {QString::fromUtf8("\xc3\xa9")}},
        SplitCase{"invalid byte", {"ok\n\xff\nnext\n"}, {"ok", "<bad>", "next"}},
        SplitCase{"overlong encoding", {"\xc0\x80\n"}, {"<bad>"}},
        SplitCase{"encoded surrogate", {"\xed\xa0\x80\n"}, {"<bad>"}},
        SplitCase{"cut sequence before terminator", {"\xe2\x82\n"}, {"<bad>"}},
        SplitCase{"cut sequence at end of input", {"x\xe2\x82"}, {"<bad>"}},
        SplitCase{"empty chunk", {"", "a", "", "\n"}, {"a"}}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in these names, so "lone cr"
        // becomes lone_cr. The cast matters because std::isalnum is undefined for negative char
        // values.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(CoreLineReader, LongLineInManyChunks) {
    CoreLineReader reader;
    QByteArray line(200000, 'x');
    QList<CoreInputLine> lines;
    // 200000 bytes make 49 chunks, the last of 3392 bytes, where std::min keeps sliced() from
    // overrunning. None of them holds a terminator, so no line may come yet.
    for (qsizetype offset = 0; offset < line.size(); offset += 4096)
        lines << reader.feed(
            QByteArrayView(line).sliced(offset, std::min<qsizetype>(4096, line.size() - offset)));
    EXPECT_TRUE(lines.isEmpty());
    lines << reader.feed("\n");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].text.size(), line.size());
}

} // namespace
// Long lines come undecoded, whole and in order among the decoded short ones, however they were cut into
// chunks, and also as the unterminated rest at the end.
TEST(CoreLineReader, LinesFromTheRawLengthOnComeAsTheirBytes) {
    // With a raw length of 8, "0123" and "4567\xff" join to nine bytes and come raw, while
    // "0123456" and "7" reach exactly eight and do too: the limit itself counts as long.
    CoreLineReader reader(8);
    QList<CoreInputLine> lines;
    for (const QByteArray& chunk : {QByteArray("short\n0123"), QByteArray("4567\xff\n"), QByteArray("tiny\r\n"),
                                    QByteArray("0123456"), QByteArray("7")})
        lines << reader.feed(chunk);
    if (auto last = reader.finish())
        lines << *last;
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], (CoreInputLine{QStringLiteral("short"), true, {}}));
    // wellFormed is true although \xff cannot occur in UTF-8: for a raw line the flag says nothing
    // about its bytes.
    EXPECT_EQ(lines[1], (CoreInputLine{QString(), true, QByteArray("01234567\xff")}));
    EXPECT_EQ(lines[2], (CoreInputLine{QStringLiteral("tiny"), true, {}}));
    EXPECT_EQ(lines[3], (CoreInputLine{QString(), true, QByteArray("01234567")}));
}

// A device that holds what was last put in it, as a socket holds what arrived.
class ArrivingBytes final : public QIODevice {
public:
    ArrivingBytes() { open(QIODevice::ReadOnly); }
    void arrive(const QByteArray& bytes) { m_held += bytes; }
    bool isSequential() const override { return true; }
    // The base class counts bytes it has already pulled into its own buffer, which m_held no
    // longer holds.
    qint64 bytesAvailable() const override { return m_held.size() + QIODevice::bytesAvailable(); }

protected:
    // Hands over at most what is held and drops it from the front, so each byte is read once. With
    // nothing held it returns 0, meaning no data for now.
    qint64 readData(char* data, qint64 size) override {
        const qint64 count = std::min<qint64>(size, m_held.size());
        std::memcpy(data, m_held.constData(), static_cast<std::size_t>(count));
        m_held.remove(0, count);
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_held;
};

// Reading from the connection gives the lines that feeding its chunks gives, however a long line and the
// ones around it and their ends (a CR and its LF apart too) fall across the reads.
TEST(CoreLineReader, ReadingFromTheConnectionGivesTheLinesOfItsChunks) {
    const QList<QList<QByteArray>> arrivals = {
        {"0123", "456789", "abc\nshort\n"},
        {"0123456789", "abc", "def\r", "\nnext\n"},
        {"0123456789", "abc\r", "next\r\n"},
        {"0123456789\r", "\n0123456789", "xyz\n"},
        {"01234567", "89\n0123456789abc", "\r\nlast"},
        {"short\n01234", "5678\xff", "9\nnext\r\n0123456789\n"},
    };
    for (const QList<QByteArray>& chunks : arrivals) {
        SCOPED_TRACE(chunks.join('|').toStdString());
        CoreLineReader fed(8);
        CoreLineReader read(8);
        ArrivingBytes connection;
        QList<CoreInputLine> expected;
        QList<CoreInputLine> actual;
        for (const QByteArray& chunk : chunks) {
            expected << fed.feed(chunk);
            connection.arrive(chunk);
            actual << read.readFrom(connection);
            EXPECT_EQ(connection.bytesAvailable(), 0);
        }
        if (auto last = fed.finish())
            expected << *last;
        if (auto last = read.finish())
            actual << *last;
        EXPECT_EQ(actual, expected);
    }
}

// The check of a raw line's bytes accepts exactly what decoding accepts, at every boundary of the
// encoding, alone and among runs of ASCII.
TEST(CoreLineReader, TheUtf8CheckAgreesWithDecoding) {
    // Several entries sit on two sides of a limit: \xed\x9f\xbf is the last character before the
    // surrogates and \xed\xa0\x80 the first surrogate, so the one is accepted and the other
    // refused.
    const QList<QByteArray> sequences = {
        "", "plain ascii text", "\x7f", "\xc2\x80", "\xdf\xbf", "\xc0\x80", "\xc1\xbf", "\xc2",
        "\xe0\xa0\x80", "\xe0\x9f\xbf", "\xed\x9f\xbf", "\xed\xa0\x80", "\xef\xbf\xbf", "\xef\xbf\xbe",
        "\xef\xbb\xbf", "\xe2\x82", "\xf0\x90\x80\x80", "\xf0\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf",
        "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xff", "\x80", "\xe2\x28\xa1", "\xf0\x9f\x87\xad",
        "\xf0\x9f\x87"};
    // Seven ASCII bytes in front make a longer sequence cross from the eighth byte into the ninth,
    // and the trailing text shows whether a cut sequence is still noticed when ASCII follows it.
    for (const QByteArray& sequence : sequences)
        for (const QByteArray& text : {sequence, "12345678" + sequence, sequence + "abcdefghijkl",
                                       "1234567" + sequence + "x"}) {
            EXPECT_EQ(CoreLineReader::isWellFormedUtf8(text), CoreLineReader::decode(text).wellFormed)
                << text.toHex().toStdString();
        }
}

} // namespace velyn
