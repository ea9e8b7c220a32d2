#pragma once

#include <QString>
#include <QWidget>

class QFont;
class QPainter;

namespace velyn {

// Which characters the faces of this machine can draw. Qt falls back from a font to any face that has a
// character, so a character counts as drawable when some face has it; one that none has would come out as
// an empty box.
class GlyphCoverage {
public:
    virtual ~GlyphCoverage() = default;
    // Whether every character of `text`, starting from `font`, has a glyph in some face. Variation
    // selectors and joiners, which draw nothing by themselves, are not asked about.
    virtual bool canDraw(const QString& text, const QFont& font) const = 0;

    // The coverage in effect: the machine's faces, unless a test put another in place.
    static const GlyphCoverage& current();
};

// Puts `coverage` in effect while it lives (for tests: a font set without emoji).
class ScopedGlyphCoverage {
public:
    explicit ScopedGlyphCoverage(const GlyphCoverage& coverage);
    ~ScopedGlyphCoverage();
    ScopedGlyphCoverage(const ScopedGlyphCoverage&) = delete;
    ScopedGlyphCoverage& operator=(const ScopedGlyphCoverage&) = delete;

private:
    const GlyphCoverage* m_previous;
};

// The marks the toolkit paints itself where a status symbol has no face to draw it.
enum class SymbolMark { none, check, warning, cross, hourglass };

// `text` as the screens can draw it in `font`: a flag no face has becomes its two letters, any other symbol
// no face has is left out (with the space after it). Never a character that would show as a box.
QString drawableText(const QString& text, const QFont& font);

// A status symbol at the start of a text, split off when no face can draw it.
struct LeadingSymbol {
    SymbolMark mark = SymbolMark::none; // none: the text is drawable as it is
    QString text;                       // the text to show beside the mark (without the symbol)
};
LeadingSymbol splitLeadingSymbol(const QString& text, const QFont& font);

// Paints `mark` centred in `box`, in `color`: round marks of the toolkit's own, at any size.
void paintSymbolMark(QPainter& painter, const QRectF& box, SymbolMark mark, const QColor& color);

// One painted mark at the size of a line of text: what a message shows in place of its leading symbol.
class SymbolMarkView final : public QWidget {
    Q_OBJECT
public:
    SymbolMarkView(SymbolMark mark, int size, QWidget* parent = nullptr);

    SymbolMark mark() const { return m_mark; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolMark m_mark;
    int m_size;
};

// The colour a mark is painted in, from the theme: green for a check, amber for a warning, the error colour
// for a cross, primary for the hourglass.
QColor symbolMarkColor(SymbolMark mark);

} // namespace velyn
