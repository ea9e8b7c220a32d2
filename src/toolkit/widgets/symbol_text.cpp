/*
 * Finds out which characters the fonts can draw and replaces those they cannot. A coverage object
 * answers that question, by default from a trial layout whose result is cached. Text is walked by
 * grapheme cluster, and what has no glyph is spelled out, dropped, or split off as a mark. The
 * marks are painted from lines and shapes, so they need no font.
 */
#include "widgets/symbol_text.h"

#include "theme/theme_manager.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace velyn {

namespace {

// Characters that draw nothing by themselves: variation selectors and the joiner of emoji sequences.
bool drawsNothing(char32_t c) {
    return c == 0xFE0E || c == 0xFE0F || c == 0x200D;
}

// These 26 code points stand for the letters A to Z, and a pair of them makes a flag.
bool isRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

QString withoutInvisibles(QString text) {
    // All three lie in the basic plane, so each is one code unit and never half of a pair.
    text.removeIf([](QChar c) { return drawsNothing(c.unicode()); });
    return text;
}

// Lays the text out as a painter would and looks for glyph 0, the box a face draws for what it lacks.
class MachineCoverage final : public GlyphCoverage {
public:
    bool canDraw(const QString& text, const QFont& font) const override {
        const QString asked = withoutInvisibles(text);
        // Text made up only of selectors and joiners shows nothing, so it cannot show a box
        // either.
        if (asked.isEmpty())
            return true;
        Asked key{font, asked};
        if (const auto found = m_known.constFind(key); found != m_known.cend())
            return *found;
        QTextLayout layout(asked, font);
        layout.beginLayout();
        // The glyph runs are gathered from the layout's lines, so without a line there would be
        // none to look at.
        layout.createLine();
        layout.endLayout();
        bool drawable = true;
        for (const QGlyphRun& run : layout.glyphRuns())
            for (const quint32 glyph : run.glyphIndexes())
                drawable = drawable && glyph != 0;
        // Painting asks again on every frame, for every name a scrolled list of nodes shows: enough answers
        // for a few screens of them, so that scrolling back and forth asks the face rarely.
        if (m_known.size() > 4096)
            m_known.clear();
        m_known.insert(std::move(key), drawable);
        return drawable;
    }

private:
    // Kept by the font itself: its key is a long text made anew at each call.
    struct Asked {
        QFont font;
        QString text;
        friend bool operator==(const Asked&, const Asked&) = default;
        // Must mix the same fields that the equality compares, so that equal keys hash alike. A
        // field added to the struct joins the defaulted comparison by itself, but not this hash.
        friend size_t qHash(const Asked& asked, size_t seed = 0) noexcept {
            return qHashMulti(seed, asked.font, asked.text);
        }
    };
    // Mutable because canDraw() is const. It is emptied whole once it holds more than 4096
    // answers, so it peaks at 4097.
    mutable QHash<Asked, bool> m_known;
};

// Null means the machine's own coverage. The pointer owns nothing.
const GlyphCoverage* g_coverage = nullptr;

SymbolMark markOf(char32_t c) {
    switch (c) {
    case 0x2705: // white heavy check mark
    case 0x2714: // heavy check mark
    case 0x2611: // ballot box with check
        return SymbolMark::check;
    case 0x26A0: // warning sign
        return SymbolMark::warning;
    case 0x274C: // cross mark
    case 0x2716: // heavy multiplication x
    case 0x26D4: // no entry
        return SymbolMark::cross;
    case 0x23F3: // hourglass with flowing sand
    case 0x231B: // hourglass
        return SymbolMark::hourglass;
    default:
        return SymbolMark::none;
    }
}

} // namespace

const GlyphCoverage& GlyphCoverage::current() {
    // Built on the first call and kept until the program ends, so its cached answers are shared by
    // all callers.
    static const MachineCoverage machine;
    return g_coverage ? *g_coverage : machine;
}

// Keeps only the address, so `coverage` must outlive this object. Scopes may nest, each restoring
// the one before it, and so must end in the reverse order of their creation.
ScopedGlyphCoverage::ScopedGlyphCoverage(const GlyphCoverage& coverage)
    : m_previous(g_coverage) {
    g_coverage = &coverage;
}

ScopedGlyphCoverage::~ScopedGlyphCoverage() {
    g_coverage = m_previous;
}

// Asks about the whole text first, so drawable text comes back unchanged without being cut up.
// Otherwise each cluster is kept, spelled out as letters or dropped.
QString drawableText(const QString& text, const QFont& font) {
    const GlyphCoverage& coverage = GlyphCoverage::current();
    if (coverage.canDraw(text, font))
        return text;
    QString out;
    // Grapheme clusters keep an emoji together with its selectors and joined parts, so a sequence
    // is kept or dropped as a whole.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    bool skipSpace = false;
    while (start < text.size()) {
        qsizetype end = clusters.toNextBoundary();
        // A negative result means there is no further boundary; taking the rest of the text ends
        // the loop.
        if (end < 0)
            end = text.size();
        const QString cluster = text.mid(start, end - start);
        start = end;
        // Drops one space right after a dropped symbol, so that no double gap is left: "a", space,
        // symbol, space, "b" becomes "a b". Any other cluster clears the flag below.
        if (skipSpace && cluster == QStringLiteral(" ")) {
            skipSpace = false;
            continue;
        }
        skipSpace = false;
        if (coverage.canDraw(cluster, font)) {
            out += cluster;
            continue;
        }
        const QList<uint> points = withoutInvisibles(cluster).toUcs4();
        // The range test keeps the offsets within 0 to 25. U+1F1E9 and U+1F1EA have the offsets 3
        // and 4 and come out as "DE".
        if (points.size() == 2 && isRegionalIndicator(points[0]) && isRegionalIndicator(points[1])) {
            // A flag without a face reads as its country's two letters.
            for (const uint point : points)
                out += QChar(char16_t(u'A' + (point - 0x1F1E6)));
            continue;
        }
        skipSpace = true;
    }
    return out;
}

LeadingSymbol splitLeadingSymbol(const QString& text, const QFont& font) {
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = clusters.toNextBoundary();
    // An empty text has no boundary to move to and is returned as it is.
    if (end <= 0)
        return {SymbolMark::none, text};
    const QString first = text.left(end);
    const QList<uint> points = withoutInvisibles(first).toUcs4();
    // Selectors are removed before counting, so U+26A0 followed by U+FE0F is one point and matches
    // the warning sign. Longer sequences give no mark.
    const SymbolMark mark = points.size() == 1 ? markOf(points.first()) : SymbolMark::none;
    // When a face can draw the symbol, it stays in the text. The fonts are asked only once a mark
    // is known.
    if (mark == SymbolMark::none || GlyphCoverage::current().canDraw(first, font))
        return {SymbolMark::none, text};
    // Trims both ends, so white space at the end of the message goes as well as the gap after the
    // symbol.
    return {mark, text.mid(end).trimmed()};
}

QColor symbolMarkColor(SymbolMark mark) {
    // Only the cross, the hourglass and the fallback follow the theme; the green and the amber
    // below are fixed values.
    const TavoTheme& theme = currentTheme();
    switch (mark) {
    case SymbolMark::check:
        return QColor::fromRgba(0xFF34C759);
    case SymbolMark::warning:
        return QColor::fromRgba(0xFFD18B2A);
    case SymbolMark::cross:
        return theme.scheme.error;
    case SymbolMark::hourglass:
        return theme.scheme.primary;
    case SymbolMark::none:
        break;
    }
    return theme.text;
}

void paintSymbolMark(QPainter& painter, const QRectF& box, SymbolMark mark, const QColor& color) {
    if (mark == SymbolMark::none)
        return;
    const qreal side = std::min(box.width(), box.height());
    // The largest centred square: a box 40 by 20 gives a side of 20 starting 10 from its left
    // edge.
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // Maps fractions of the square to painter coordinates, so the shapes below scale with the box.
    const auto at = [&square](qreal x, qreal y) {
        return QPointF(square.left() + x * square.width(), square.top() + y * square.height());
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The lower limit keeps small marks legible: a side of 10 would give 1.1 and gets 1.5, while a
    // side of 20 gives 2.2.
    const QPen stroke(Qt::white, std::max<qreal>(1.5, side * 0.11), Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (mark == SymbolMark::warning) {
        QPainterPath triangle;
        triangle.moveTo(at(0.5, 0.06));
        triangle.lineTo(at(0.97, 0.9));
        triangle.lineTo(at(0.03, 0.9));
        triangle.closeSubpath();
        // An outline in the fill's own colour with round joins softens the triangle's corners.
        painter.setPen(QPen(color, side * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(triangle);
        painter.setPen(stroke);
        painter.drawLine(at(0.5, 0.36), at(0.5, 0.6));
        // With the round cap, a point comes out as a dot as wide as the stroke.
        painter.drawPoint(at(0.5, 0.76));
        // This branch returns early, so it needs its own restore to balance the save above.
        painter.restore();
        return;
    }
    painter.drawEllipse(square.adjusted(side * 0.04, side * 0.04, -side * 0.04, -side * 0.04));
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    switch (mark) {
    case SymbolMark::check: {
        const QPointF points[] = {at(0.28, 0.52), at(0.44, 0.67), at(0.72, 0.36)};
        painter.drawPolyline(points, 3);
        break;
    }
    case SymbolMark::cross:
        painter.drawLine(at(0.34, 0.34), at(0.66, 0.66));
        painter.drawLine(at(0.66, 0.34), at(0.34, 0.66));
        break;
    case SymbolMark::hourglass: {
        const QPointF points[] = {at(0.34, 0.28), at(0.66, 0.28), at(0.34, 0.72), at(0.66, 0.72)};
        // Runs top left, top right, bottom left, bottom right. The line after it goes back to the
        // top left, which gives two triangles meeting in the middle.
        painter.drawPolyline(points, 4);
        painter.drawLine(points[3], points[0]);
        break;
    }
    default:
        break;
    }
    painter.restore();
}

SymbolMarkView::SymbolMarkView(SymbolMark mark, int size, QWidget* parent)
    : QWidget(parent)
    , m_mark(mark)
    , m_size(size) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The colour is looked up at each paint and not stored, so a repaint is enough to follow a
    // theme change.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

void SymbolMarkView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSymbolMark(painter, QRectF(rect()), m_mark, symbolMarkColor(m_mark));
}

} // namespace velyn

#include "moc_symbol_text.cpp"
