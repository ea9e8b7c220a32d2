#include "core/core_line_reader.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace velyn {
namespace {

struct SplitCase {
    const char* name;
    QList<QByteArray> chunks;
    QStringList lines; // "<bad>" marks a line that is not well-formed UTF-8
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
    for (qsizetype offset = 0; offset < line.size(); offset += 4096)
        lines << reader.feed(
            QByteArrayView(line).sliced(offset, std::min<qsizetype>(4096, line.size() - offset)));
    EXPECT_TRUE(lines.isEmpty());
    lines << reader.feed("\n");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].text.size(), line.size());
}

} // namespace
} // namespace velyn
