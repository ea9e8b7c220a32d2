/*
 * Draws the gallery's three kinds of block with QPainter: colour swatches, type specimens and
 * icons. The list functions turn a theme into named colours or text styles, and the make functions
 * wrap such a list in a Block. A block is first asked for its height at a given width and then
 * painted into an area of that width; both steps work out the layout afresh from the width, so
 * they agree only if the width is the same. Blocks keep their own copy of the theme and change
 * nothing while painting.
 */
#include "gallery/gallery_blocks.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace velyn::gallery {

namespace {

// Every size of the gallery's blocks. The gallery's own labels use fixed fonts rather than the type scale,
// so that they stay readable while the type scale is what is being looked at.
struct BlockMetrics {
    static constexpr qreal nameFontSize = 12;
    static constexpr qreal smallFontSize = 11;
    static constexpr qreal labelGap = 2;

    // Two columns on the narrow window, with room for the longest role name beside its swatch.
    static constexpr qreal swatchTileMinWidth = 168;
    // The 24 pixel swatch is centred in this height, which leaves 6 pixels above and below it.
    static constexpr qreal swatchTileHeight = 36;
    static constexpr qreal swatchColumnGap = 8;
    static constexpr qreal swatchRowGap = 4;
    static constexpr qreal swatchSize = 24;
    static constexpr qreal swatchRadius = 6;
    static constexpr qreal swatchTextGap = 8;

    // From this width on, name and figures stand in two columns beside the sample; below it they
    // are stacked in one. At exactly 560 the two columns take 150 + 190 = 340 pixels and leave 220
    // for the sample.
    static constexpr qreal typeWideFrom = 560;
    static constexpr qreal typeNameColumnNarrow = 128;
    static constexpr qreal typeNameColumnWide = 150;
    static constexpr qreal typeDetailColumnWide = 190;
    static constexpr qreal typeRowGap = 9;
    static constexpr qreal dividerWidth = 0.7;

    static constexpr qreal iconCellMinWidth = 78;
    // Has to hold the icon and its label: 14 above the icon, 24 for the icon and 10 below it put
    // the label at 48, which leaves 26 pixels for the label line and the space under it.
    static constexpr qreal iconCellHeight = 74;
    static constexpr qreal iconCellGap = 8;
    static constexpr qreal iconCellRadius = 10;
    static constexpr qreal iconSize = 24;
    static constexpr qreal iconTop = 14;
    static constexpr qreal iconLabelGap = 10;
    static constexpr qreal placeholderInset = 3;
};

// A pixel size keeps the labels independent of the screen's dots per inch. QFont takes it as a
// whole number, hence the rounding. The family stays that of the application's default font.
QFont labelFont(qreal pixelSize, int weight) {
    QFont font;
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QFont nameFont() {
    return labelFont(BlockMetrics::nameFontSize, 500);
}

// Figures and icon names.
QFont smallFont() {
    return labelFont(BlockMetrics::smallFontSize, 400);
}

// Colour codes, whose digits line up in a fixed-width face.
QFont codeFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(qRound(BlockMetrics::smallFontSize));
    return font;
}

// Ascent plus descent as measured, not the nominal pixel size, so a 12 pixel font usually gives
// more than 12 here.
qreal lineHeightOf(const QFont& font) {
    return QFontMetricsF(font).height();
}

// A two-line label: a name over a detail line.
qreal labelBlockHeight(const QFont& detailFont) {
    return lineHeightOf(nameFont()) + BlockMetrics::labelGap + lineHeightOf(detailFont);
}

// Measures with the same font it paints with, otherwise the shortened text could still run past
// the rectangle. It leaves its font and pen set on the painter, so code that draws lines or shapes
// afterwards has to set its own pen.
void drawElided(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& colour,
                const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    painter.setFont(font);
    painter.setPen(colour);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine, shown);
}

// Centres the two lines as one block in the rectangle. With line heights of 15 and 13 the block is
// 15 + 2 + 13 = 30 high, so in a 36 pixel tile it starts 3 pixels below the top. A rectangle lower
// than the block is overrun equally at both ends.
void drawLabelBlock(QPainter& painter, const QRectF& rect, const QString& name, const QString& detail,
                    const QFont& detailFont, const TavoTheme& theme) {
    const qreal nameHeight = lineHeightOf(nameFont());
    const qreal top = rect.center().y() - labelBlockHeight(detailFont) / 2;
    drawElided(painter, QRectF(rect.left(), top, rect.width(), nameHeight), nameFont(), theme.text, name);
    drawElided(painter,
               QRectF(rect.left(), top + nameHeight + BlockMetrics::labelGap, rect.width(),
                      lineHeightOf(detailFont)),
               detailFont, theme.muted, detail);
}

// Columns of at least `minWidth` that fill `width` exactly.
struct Grid {
    // Must stay declared before cellWidth: members are initialised in this order, and cellWidth is
    // worked out from columns.
    int columns;
    qreal cellWidth;

    // One gap is added to the width because n columns have only n - 1 gaps. For width 360, minimum
    // 168 and gap 8 this gives 368 / 176, rounded down to 2 columns of (360 - 8) / 2 = 176 each. A
    // width below the minimum still gets one column, which is then narrower than minWidth.
    Grid(qreal width, qreal minWidth, qreal gap)
        : columns(std::max(1, int(std::floor((width + gap) / (minWidth + gap)))))
        , cellWidth((width - (columns - 1) * gap) / columns) {}

    // Rounds up, so a last row that is only partly filled counts: 5 items in 2 columns need 3
    // rows, and no items need none.
    int rows(qsizetype count) const { return int((count + columns - 1) / columns); }
};

// Gaps lie between rows, not after the last: 3 rows of 36 with gap 4 are 108 + 8 = 116 high.
// Without the check for zero rows an empty grid would come out as minus one gap.
qreal gridHeight(int rows, qreal rowHeight, qreal gap) {
    return rows <= 0 ? 0 : rows * rowHeight + (rows - 1) * gap;
}

// ---- Colour swatches --------------------------------------------------------------------------------------

class SwatchGrid final : public Block {
public:
    SwatchGrid(QString title, QList<NamedColour> colours, const TavoTheme& theme)
        : m_title(std::move(title))
        , m_colours(std::move(colours))
        , m_theme(theme) {}

    QString title() const override { return m_title; }

    // Uses the same Grid arguments as paint; if the two differed, the tiles would no longer fit
    // the height reported here.
    qreal heightFor(qreal width) const override {
        const Grid grid(width, BlockMetrics::swatchTileMinWidth, BlockMetrics::swatchColumnGap);
        return gridHeight(grid.rows(m_colours.size()), BlockMetrics::swatchTileHeight,
                          BlockMetrics::swatchRowGap);
    }

    void paint(QPainter& painter, const QRectF& area) const override {
        const Grid grid(area.width(), BlockMetrics::swatchTileMinWidth, BlockMetrics::swatchColumnGap);
        for (qsizetype i = 0; i < m_colours.size(); ++i) {
            // Fills row by row from the left: with 2 columns, colour 5 goes to row 2, column 1.
            const int row = int(i / grid.columns);
            const int column = int(i % grid.columns);
            const QRectF tile(area.left() + column * (grid.cellWidth + BlockMetrics::swatchColumnGap),
                              area.top() +
                                  row * (BlockMetrics::swatchTileHeight + BlockMetrics::swatchRowGap),
                              grid.cellWidth, BlockMetrics::swatchTileHeight);
            paintTile(painter, tile, m_colours[i]);
        }
    }

private:
    void paintTile(QPainter& painter, const QRectF& tile, const NamedColour& named) const {
        const QRectF swatch(tile.left(), tile.center().y() - BlockMetrics::swatchSize / 2,
                            BlockMetrics::swatchSize, BlockMetrics::swatchSize);
        // Inset by half the border so the outline sits inside the swatch, as the cards draw theirs.
        const QRectF inner = swatch.adjusted(0.5, 0.5, -0.5, -0.5);
        if (named.colour.isValid()) {
            painter.setPen(QPen(m_theme.scheme.outlineVariant, 1));
            painter.setBrush(named.colour);
            painter.drawRoundedRect(inner, BlockMetrics::swatchRadius, BlockMetrics::swatchRadius);
        } else {
            // A role the theme does not define yet: an empty, dashed swatch crossed out.
            painter.setPen(QPen(m_theme.muted, 1, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(inner, BlockMetrics::swatchRadius, BlockMetrics::swatchRadius);
            painter.setPen(QPen(m_theme.muted, 1));
            // Starts and ends 5 pixels in from the corners in both directions, so the stroke stays
            // within the rounded outline.
            painter.drawLine(inner.bottomLeft() + QPointF(5, -5), inner.topRight() + QPointF(-5, 5));
        }
        // The text begins 24 + 8 = 32 pixels into the tile, so a tile of the minimum width of 168
        // leaves 136 for the name and the code; longer text is elided.
        const qreal textLeft = swatch.right() + BlockMetrics::swatchTextGap;
        drawLabelBlock(painter, QRectF(textLeft, tile.top(), tile.right() - textLeft, tile.height()),
                       named.name, colourCode(named.colour), codeFont(), m_theme);
    }

    QString m_title;
    QList<NamedColour> m_colours;
    TavoTheme m_theme;
};

// ---- Type specimens ---------------------------------------------------------------------------------------

// Size/line height · weight · letter spacing; the slant shows in the sample.
QString figuresOf(const TextStyle& style) {
    // Each arg call fills the lowest-numbered marker still left, so the order of the calls decides
    // which figure goes where.
    return QStringLiteral("%1/%2 · %3 · %4")
        .arg(style.size)
        .arg(style.height)
        .arg(style.weight)
        .arg(style.letterSpacing);
}

// Shows one sample sentence in each style of a list, with the style's name and figures beside it.
// Rows differ in height, so paint walks down the area with a running top instead of computing
// positions from an index.
class TypeSpecimens final : public Block {
public:
    TypeSpecimens(QString title, QList<NamedTextStyle> styles, QString sample, const TavoTheme& theme,
                  qreal textScale)
        : m_title(std::move(title))
        , m_styles(std::move(styles))
        , m_sample(std::move(sample))
        , m_theme(theme)
        , m_textScale(textScale) {}

    QString title() const override { return m_title; }

    qreal heightFor(qreal width) const override {
        qreal height = 0;
        for (const NamedTextStyle& named : m_styles)
            height += rowHeight(named.style, width);
        // The size is signed, so an empty list gives -1 here; the max turns that into no gaps and
        // a height of 0.
        return height + std::max<qsizetype>(0, m_styles.size() - 1) * BlockMetrics::typeRowGap;
    }

    void paint(QPainter& painter, const QRectF& area) const override {
        const bool wide = area.width() >= BlockMetrics::typeWideFrom;
        // The sample starts after this width in each row, whatever the length of the names, so the
        // samples line up on the left.
        const qreal labelWidth = wide ? BlockMetrics::typeNameColumnWide + BlockMetrics::typeDetailColumnWide
                                      : BlockMetrics::typeNameColumnNarrow;
        qreal top = area.top();
        for (qsizetype i = 0; i < m_styles.size(); ++i) {
            const NamedTextStyle& named = m_styles[i];
            const qreal height = rowHeight(named.style, area.width());
            if (i > 0) {
                // top already lies past the gap, so going back half of it, 4.5 pixels, puts the
                // divider midway between two rows. The first row gets none.
                const qreal y = top - BlockMetrics::typeRowGap / 2;
                painter.setPen(QPen(m_theme.scheme.outlineVariant, BlockMetrics::dividerWidth));
                painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            }
            const QRectF row(area.left(), top, area.width(), height);
            paintLabel(painter, row, named, wide);
            const QRectF sample(row.left() + labelWidth, row.top(), row.width() - labelWidth, row.height());
            // The text scale applies to the sample alone; the labels keep their size. A style
            // without a colour of its own is drawn in the theme's text colour.
            drawElided(painter, sample, named.style.font(m_textScale),
                       named.style.color.value_or(m_theme.text), m_sample);
            top += height + BlockMetrics::typeRowGap;
        }
    }

private:
    // Shared by heightFor and paint, so that the reported height and the painted rows add up to
    // the same. The row takes the tallest of three: the label, which has two lines when narrow,
    // the style's line height, and the real height of its font. The last matters where a style
    // sets its lines tighter than the font, since the sample would otherwise reach into the next
    // row.
    qreal rowHeight(const TextStyle& style, qreal width) const {
        const bool wide = width >= BlockMetrics::typeWideFrom;
        const qreal label = wide ? lineHeightOf(nameFont()) : labelBlockHeight(smallFont());
        return std::max(label,
                        std::max(style.lineHeight(m_textScale), lineHeightOf(style.font(m_textScale))));
    }

    void paintLabel(QPainter& painter, const QRectF& row, const NamedTextStyle& named, bool wide) const {
        if (!wide) {
            // The 8 pixels taken off keep an elided name from touching the sample: 120 of the 128
            // are used. The wide columns below do the same, with 142 of 150 and 182 of 190.
            drawLabelBlock(
                painter, QRectF(row.left(), row.top(), BlockMetrics::typeNameColumnNarrow - 8, row.height()),
                named.name, figuresOf(named.style), smallFont(), m_theme);
            return;
        }
        drawElided(painter, QRectF(row.left(), row.top(), BlockMetrics::typeNameColumnWide - 8, row.height()),
                   nameFont(), m_theme.text, named.name);
        drawElided(painter,
                   QRectF(row.left() + BlockMetrics::typeNameColumnWide, row.top(),
                          BlockMetrics::typeDetailColumnWide - 8, row.height()),
                   smallFont(), m_theme.muted, figuresOf(named.style));
    }

    QString m_title;
    QList<NamedTextStyle> m_styles;
    QString m_sample;
    TavoTheme m_theme;
    qreal m_textScale;
};

// ---- Stroke icons -----------------------------------------------------------------------------------------

class IconGrid final : public Block {
public:
    IconGrid(QString title, QStringList names, const TavoTheme& theme)
        : m_title(std::move(title))
        , m_names(std::move(names))
        , m_theme(theme) {}

    QString title() const override { return m_title; }

    // Has to build the same Grid as paint, as in SwatchGrid, for the cells to fit this height.
    qreal heightFor(qreal width) const override {
        const Grid grid(width, BlockMetrics::iconCellMinWidth, BlockMetrics::iconCellGap);
        return gridHeight(grid.rows(m_names.size()), BlockMetrics::iconCellHeight, BlockMetrics::iconCellGap);
    }

    void paint(QPainter& painter, const QRectF& area) const override {
        const Grid grid(area.width(), BlockMetrics::iconCellMinWidth, BlockMetrics::iconCellGap);
        for (qsizetype i = 0; i < m_names.size(); ++i) {
            const int row = int(i / grid.columns);
            const int column = int(i % grid.columns);
            const QRectF cell(area.left() + column * (grid.cellWidth + BlockMetrics::iconCellGap),
                              area.top() + row * (BlockMetrics::iconCellHeight + BlockMetrics::iconCellGap),
                              grid.cellWidth, BlockMetrics::iconCellHeight);
            paintCell(painter, cell, m_names[i]);
        }
    }

private:
    void paintCell(QPainter& painter, const QRectF& cell, const QString& name) const {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_theme.page);
        painter.drawRoundedRect(cell, BlockMetrics::iconCellRadius, BlockMetrics::iconCellRadius);

        // Centred across the cell but placed from its top, so the icons of a row stand level
        // whatever their labels are.
        const QRectF icon(cell.center().x() - BlockMetrics::iconSize / 2, cell.top() + BlockMetrics::iconTop,
                          BlockMetrics::iconSize, BlockMetrics::iconSize);
        const QByteArray svg = strokeIconSvg(name, m_theme.text, BlockMetrics::iconSize);
        QSvgRenderer renderer(svg);
        // An empty result or one the renderer cannot parse leads to the dashed placeholder, so a
        // name without a usable icon keeps its cell and label and shows up as a gap.
        if (!svg.isEmpty() && renderer.isValid()) {
            renderer.render(&painter, icon);
        } else {
            // An inset of 3 on each side of the 24 pixel icon makes the placeholder an 18 pixel
            // square around the same centre.
            const qreal inset = BlockMetrics::placeholderInset;
            painter.setPen(QPen(m_theme.muted, 1.5, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(icon.adjusted(inset, inset, -inset, -inset), 4, 4);
        }
        const qreal labelTop = icon.bottom() + BlockMetrics::iconLabelGap;
        // Keeps 4 pixels free on either side, so a cell of the minimum width of 78 has 70 for the
        // name before it is elided.
        drawElided(painter, QRectF(cell.left() + 4, labelTop, cell.width() - 8, lineHeightOf(smallFont())),
                   smallFont(), m_theme.muted, name, Qt::AlignHCenter | Qt::AlignVCenter);
    }

    QString m_title;
    QStringList m_names;
    TavoTheme m_theme;
};

// Reads each listed member from the owner through a member pointer and pairs it with its name, in
// the order given. The colours are copied, so the list does not follow later changes to the theme.
// Callers have to name the template arguments, because Member cannot be deduced from nested
// braces.
template <typename Owner, typename Member>
QList<NamedColour> named(const Owner& owner, std::initializer_list<std::pair<const char*, Member>> members) {
    QList<NamedColour> list;
    list.reserve(qsizetype(members.size()));
    for (const auto& [name, member] : members)
        list.append({QString::fromLatin1(name), owner.*member});
    return list;
}

} // namespace

QString colourCode(const QColor& colour) {
    // An invalid QColor still returns a number from rgba(), which would look like a real colour in
    // the label.
    if (!colour.isValid())
        return QStringLiteral("unset");
    // rgba() packs alpha first, so opaque red reads 0xFFFF0000. Padding to 8 digits keeps the
    // leading zeros of colours with low alpha: half-transparent values start with 80, fully
    // transparent ones with 00. Only the digits are put in upper case; the prefix is joined on
    // afterwards and keeps its small x.
    return QStringLiteral("0x") + QStringLiteral("%1").arg(colour.rgba(), 8, 16, QLatin1Char('0')).toUpper();
}

// Nothing ties a string to the member beside it, so a renamed or added role has to be changed by
// hand in both places. Roles the scheme leaves invalid stay in the list and are drawn as
// crossed-out swatches.
QList<NamedColour> colourRoles(const TavoTheme& theme) {
    using M = QColor ColorScheme::*;
    return named<ColorScheme, M>(theme.scheme,
                                 {{"primary", &ColorScheme::primary},
                                  {"onPrimary", &ColorScheme::onPrimary},
                                  {"primaryContainer", &ColorScheme::primaryContainer},
                                  {"onPrimaryContainer", &ColorScheme::onPrimaryContainer},
                                  {"secondary", &ColorScheme::secondary},
                                  {"onSecondary", &ColorScheme::onSecondary},
                                  {"secondaryContainer", &ColorScheme::secondaryContainer},
                                  {"onSecondaryContainer", &ColorScheme::onSecondaryContainer},
                                  {"tertiary", &ColorScheme::tertiary},
                                  {"onTertiary", &ColorScheme::onTertiary},
                                  {"tertiaryContainer", &ColorScheme::tertiaryContainer},
                                  {"onTertiaryContainer", &ColorScheme::onTertiaryContainer},
                                  {"error", &ColorScheme::error},
                                  {"onError", &ColorScheme::onError},
                                  {"errorContainer", &ColorScheme::errorContainer},
                                  {"onErrorContainer", &ColorScheme::onErrorContainer},
                                  {"surface", &ColorScheme::surface},
                                  {"onSurface", &ColorScheme::onSurface},
                                  {"onSurfaceVariant", &ColorScheme::onSurfaceVariant},
                                  {"surfaceDim", &ColorScheme::surfaceDim},
                                  {"surfaceBright", &ColorScheme::surfaceBright},
                                  {"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest},
                                  {"surfaceContainerLow", &ColorScheme::surfaceContainerLow},
                                  {"surfaceContainer", &ColorScheme::surfaceContainer},
                                  {"surfaceContainerHigh", &ColorScheme::surfaceContainerHigh},
                                  {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest},
                                  {"outline", &ColorScheme::outline},
                                  {"outlineVariant", &ColorScheme::outlineVariant},
                                  {"shadow", &ColorScheme::shadow},
                                  {"scrim", &ColorScheme::scrim},
                                  {"inverseSurface", &ColorScheme::inverseSurface},
                                  {"onInverseSurface", &ColorScheme::onInverseSurface},
                                  {"inversePrimary", &ColorScheme::inversePrimary},
                                  {"surfaceTint", &ColorScheme::surfaceTint}});
}

// These colours are members of TavoTheme itself rather than of its scheme, which is why they need
// a separate list with another member pointer type.
QList<NamedColour> fixedColours(const TavoTheme& theme) {
    using M = QColor TavoTheme::*;
    return named<TavoTheme, M>(theme, {{"text", &TavoTheme::text},
                                       {"muted", &TavoTheme::muted},
                                       {"page", &TavoTheme::page},
                                       {"card", &TavoTheme::card},
                                       {"navigationBar", &TavoTheme::navigationBar},
                                       {"navigationIndicator", &TavoTheme::navigationIndicator},
                                       {"inputFill", &TavoTheme::inputFill},
                                       {"switchThumbSelected", &TavoTheme::switchThumbSelected},
                                       {"switchThumbUnselected", &TavoTheme::switchThumbUnselected},
                                       {"switchTrackSelected", &TavoTheme::switchTrackSelected},
                                       {"switchTrackUnselected", &TavoTheme::switchTrackUnselected}});
}

// Copies the styles in the order in which the specimens appear, from the display group down to the
// labels and from large to small within each group.
QList<NamedTextStyle> typeScale(const TavoTheme& theme) {
    const TextTheme& t = theme.textTheme;
    return {{QStringLiteral("displayLarge"), t.displayLarge},
            {QStringLiteral("displayMedium"), t.displayMedium},
            {QStringLiteral("displaySmall"), t.displaySmall},
            {QStringLiteral("headlineLarge"), t.headlineLarge},
            {QStringLiteral("headlineMedium"), t.headlineMedium},
            {QStringLiteral("headlineSmall"), t.headlineSmall},
            {QStringLiteral("titleLarge"), t.titleLarge},
            {QStringLiteral("titleMedium"), t.titleMedium},
            {QStringLiteral("titleSmall"), t.titleSmall},
            {QStringLiteral("bodyLarge"), t.bodyLarge},
            {QStringLiteral("bodyMedium"), t.bodyMedium},
            {QStringLiteral("bodySmall"), t.bodySmall},
            {QStringLiteral("labelLarge"), t.labelLarge},
            {QStringLiteral("labelMedium"), t.labelMedium},
            {QStringLiteral("labelSmall"), t.labelSmall}};
}

// The block classes are local to this file, so callers reach them only through these functions and
// the Block interface. The lists are taken by value and moved on, while the theme is copied into
// the block, which can therefore outlive the one passed in.
std::unique_ptr<Block> makeSwatchGrid(QString title, QList<NamedColour> colours, const TavoTheme& theme) {
    return std::make_unique<SwatchGrid>(std::move(title), std::move(colours), theme);
}

// textScale is fixed when the block is made; showing another scale takes a new block.
std::unique_ptr<Block> makeTypeSpecimens(QString title, QList<NamedTextStyle> styles, QString sample,
                                         const TavoTheme& theme, qreal textScale) {
    return std::make_unique<TypeSpecimens>(std::move(title), std::move(styles), std::move(sample), theme,
                                           textScale);
}

// The names are not checked here: whether an icon exists for one shows only when its cell is
// painted.
std::unique_ptr<Block> makeIconGrid(QString title, QStringList names, const TavoTheme& theme) {
    return std::make_unique<IconGrid>(std::move(title), std::move(names), theme);
}

} // namespace velyn::gallery
