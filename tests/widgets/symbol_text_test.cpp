/*
 * Checks what becomes of emoji and status symbols when no font can draw them, using coverage
 * classes with fixed answers in place of the machine's fonts. A ScopedGlyphCoverage puts such a
 * class into effect, and drawableText and splitLeadingSymbol then follow its answers. The first
 * rewrites a text so that it can be drawn, the second separates a leading status symbol as a mark.
 * The last test follows the mark into a message dialog.
 */
#include "widgets/overlay_fixture.h"

#include "widgets/common_dialog.h"
#include "widgets/symbol_text.h"

#include <QFont>
#include <QLabel>

#include <algorithm>

namespace velyn::test {
namespace {

// A font set with letters, CJK and the common symbols, but no emoji face: nothing at or above U+1F000, and
// none of the emoji-styled status symbols.
class FontsWithoutEmoji final : public GlyphCoverage {
public:
    // One character without a face makes the whole text undrawable; the font itself plays no part.
    bool canDraw(const QString& text, const QFont&) const override {
        // UTF-32 joins surrogate pairs, so a flag letter is compared as one code point and the
        // range check at U+1F000 works.
        for (const char32_t c : text.toUcs4()) {
            // The variation selector and the zero-width joiner have no picture of their own, so
            // they must not decide the answer.
            if (c == 0xFE0F || c == 0x200D)
                continue;
            if (c >= 0x1F000 || c == 0x2705 || c == 0x274C || c == 0x23F3 || c == 0x26A0)
                return false;
        }
        return true;
    }
};

// Every character has a face.
class EveryFace final : public GlyphCoverage {
public:
    bool canDraw(const QString&, const QFont&) const override { return true; }
};

// A flag is a pair of regional indicator letters. U+1F1E6 stands for A, so U+1F1EF is J and
// U+1F1F5 is P, which is where the "JP" expected below comes from.
QString flag(char32_t a, char32_t b) {
    const char32_t points[] = {a, b};
    return QString::fromUcs4(points, 2);
}

const QString kJapan = flag(0x1F1EF, 0x1F1F5);

TEST(SymbolText, WithoutAnEmojiFaceFlagsBecomeLettersAndOtherSymbolsGo) {
    const FontsWithoutEmoji fonts;
    // The coverage object is declared first, so it outlives the scope that refers to it.
    const ScopedGlyphCoverage inEffect(fonts);
    const QFont font;
    struct Case {
        QString text;
        QString shown;
    };
    // A symbol at the start goes together with the space after it, but the space before a trailing
    // symbol stays: the text with the rocket keeps its last blank.
    const Case cases[] = {
        {kJapan, QStringLiteral("JP")},
        {kJapan + QStringLiteral(" 東京 01"), QStringLiteral("JP 東京 01")},
        {QStringLiteral("⏳ 内核正在启动中"), QStringLiteral("内核正在启动中")},
        {QStringLiteral("⚠️ 0 个节点"), QStringLiteral("0 个节点")},
        {QStringLiteral("香港 01 🚀"), QStringLiteral("香港 01 ")},
        {QStringLiteral("plain text"), QStringLiteral("plain text")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawableText(c.text, font), c.shown) << c.text.toStdString();
}

TEST(SymbolText, WithAFaceForEverySymbolTheTextStaysWhole) {
    const EveryFace fonts;
    const ScopedGlyphCoverage inEffect(fonts);
    const QFont font;
    EXPECT_EQ(drawableText(kJapan, font), kJapan);
    const LeadingSymbol split = splitLeadingSymbol(QStringLiteral("✅ 内核启动正常"), font);
    // A symbol that can be drawn is left in the text, so there is no mark and nothing is cut off.
    EXPECT_EQ(split.mark, SymbolMark::none);
    EXPECT_EQ(split.text, QStringLiteral("✅ 内核启动正常"));
}

TEST(SymbolText, ALeadingStatusSymbolWithoutAFaceBecomesTheToolkitsMark) {
    const FontsWithoutEmoji fonts;
    const ScopedGlyphCoverage inEffect(fonts);
    const QFont font;
    struct Case {
        const char* text;
        SymbolMark mark;
        const char* rest;
    };
    // Mark and rest belong together: the symbol, its variation selector if it has one, and the
    // space are all gone from the rest. Text without a leading symbol comes back unchanged.
    const Case cases[] = {
        {"✅ 内核启动正常，运行中。", SymbolMark::check, "内核启动正常，运行中。"},
        {"⚠️ 内核在运行", SymbolMark::warning, "内核在运行"},
        {"❌ 内核未运行 / 已崩溃。", SymbolMark::cross, "内核未运行 / 已崩溃。"},
        {"⏳ 内核正在启动中，请稍候…", SymbolMark::hourglass, "内核正在启动中，请稍候…"},
        {"内核尚未启动。", SymbolMark::none, "内核尚未启动。"},
    };
    for (const Case& c : cases) {
        const LeadingSymbol split = splitLeadingSymbol(QString::fromUtf8(c.text), font);
        EXPECT_EQ(split.mark, c.mark) << c.text;
        EXPECT_EQ(split.text, QString::fromUtf8(c.rest)) << c.text;
    }
}

TEST(SymbolText, TheMachinesFacesAreAskedGlyphByGlyph) {
    const QFont font;
    // No scope is in effect here, so the answers depend on the installed fonts.
    const GlyphCoverage& machine = GlyphCoverage::current();
    EXPECT_TRUE(machine.canDraw(QStringLiteral("Velyn"), font));
    // A private-use character of the last plane: no face has it, and it would be a box.
    const char32_t none = 0x10FFFD;
    EXPECT_FALSE(machine.canDraw(QString::fromUcs4(&none, 1), font));
    // Whatever this machine has, what is shown can be drawn.
    EXPECT_TRUE(machine.canDraw(drawableText(kJapan + QStringLiteral(" Tokyo"), font), font));
}

class SymbolMessageTest : public OverlayTest {};

TEST_F(SymbolMessageTest, AMessageDialogShowsTheMarkBesideTheTextInsteadOfABox) {
    const FontsWithoutEmoji fonts;
    const ScopedGlyphCoverage inEffect(fonts);
    // With motion off the dialog does not have to be followed through an animation.
    motion::setEnabled(false);
    auto shown = start(showConfirmDialog(*host, QStringLiteral("❌ 内核未运行 / 已崩溃。")));
    settle();
    auto* layer = qobject_cast<ModalLayer*>(host->topLayer());
    ASSERT_NE(layer, nullptr);
    auto* mark = layer->content()->findChild<SymbolMarkView*>();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->mark(), SymbolMark::cross);
    const QList<QLabel*> labels = layer->content()->findChildren<QLabel*>();
    // The dialog may hold other labels, so it is enough that one shows exactly the text without
    // its symbol.
    const bool textShown = std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text() == QStringLiteral("内核未运行 / 已崩溃。");
    });
    EXPECT_TRUE(textShown);
    layer->close(std::nullopt);
    settle();
    // The switch does not belong to the fixture and would otherwise stay off for later tests in
    // the same process.
    motion::setEnabled(true);
}

} // namespace
} // namespace velyn::test
