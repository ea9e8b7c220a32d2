/*
 * Lays out and paints the theme gallery as a scrolling page. The canvas keeps only its list of
 * sections: measuring and painting each build fresh blocks from the theme and text scale held by
 * the theme manager, so a theme change needs no more than a new layout and a repaint. Both walk
 * the same metrics in the same order, and a change to one walk has to be made in the other, or the
 * cards no longer fit the height asked for. The page around the canvas scrolls it and keeps the
 * viewport in the page colour.
 */
#include "gallery/gallery_page.h"

#include "assets/asset_images.h"
#include "gallery/gallery_blocks.h"
#include "l10n/app_localizations.h"
#include "theme/theme_manager.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace velyn {

namespace {

// Shared by the height calculation and the painting, so a spacing changed here moves both
// together.
struct PageMetrics {
    static constexpr int preferredWidth = 420;
    static constexpr int wideFrom = 720;
    static constexpr qreal pagePaddingNarrow = 12;
    static constexpr qreal pagePaddingWide = 32;

    static constexpr qreal headerIconSize = 30;
    static constexpr qreal headerIconGap = 12;
    static constexpr qreal headerHeight = 40;
    static constexpr qreal headerTitleSize = 19;
    static constexpr qreal headerSubtitleSize = 12;
    static constexpr qreal headerGap = 16;

    static constexpr qreal sectionTitleSize = 13;
    static constexpr qreal sectionTitleHeight = 24;
    static constexpr qreal sectionGap = 20;

    static constexpr qreal cardPadding = 12;
    static constexpr qreal cardRadius = 14;
    static constexpr qreal cardBorder = 1;
};

// The limit itself counts as wide: 719 gets 12 on each side and leaves 695 for content, 720 gets
// 32 and leaves 656.
qreal pagePadding(qreal width) {
    return width >= PageMetrics::wideFrom ? PageMetrics::pagePaddingWide : PageMetrics::pagePaddingNarrow;
}

// Sized in pixels, not points, so the text keeps its proportion to the fixed header and title
// heights whatever the screen's DPI. The size is rounded because QFont takes whole pixels.
QFont chromeFont(qreal pixelSize, int weight) {
    QFont font;
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QString sectionTitle(GallerySection section) {
    switch (section) {
    case GallerySection::colourRoles:
        return QStringLiteral("Colour roles");
    case GallerySection::fixedColours:
        return QStringLiteral("Fixed colours");
    case GallerySection::typeScale:
        return QStringLiteral("Type scale");
    case GallerySection::serifStyles:
        return QStringLiteral("Serif styles");
    case GallerySection::strokeIcons:
        return QStringLiteral("Stroke icons");
    }
    return {};
}

// The text scale reaches the two type sections only. Their sample is a localized string read at
// this moment, so a block built later shows the language then in effect.
std::unique_ptr<gallery::Block> makeBlock(GallerySection section, const TavoTheme& theme, qreal textScale) {
    const QString title = sectionTitle(section);
    switch (section) {
    case GallerySection::colourRoles:
        return gallery::makeSwatchGrid(title, gallery::colourRoles(theme), theme);
    case GallerySection::fixedColours:
        return gallery::makeSwatchGrid(title, gallery::fixedColours(theme), theme);
    case GallerySection::typeScale:
        return gallery::makeTypeSpecimens(title, gallery::typeScale(theme),
                                          appLocalizations().quickConnectPicking(), theme, textScale);
    case GallerySection::serifStyles:
        return gallery::makeTypeSpecimens(title, gallery::serifStyles(),
                                          appLocalizations().quickConnectPicking(), theme, textScale);
    case GallerySection::strokeIcons:
        return gallery::makeIconGrid(title, gallery::strokeIconNames(), theme);
    }
    // Reached only by a value outside the cases above. The callers dereference the result
    // unchecked, so a new section needs its own case here as well as a title.
    return nullptr;
}

std::vector<std::unique_ptr<gallery::Block>> makeBlocks(const QList<GallerySection>& sections) {
    const ThemeManager& themes = ThemeManager::instance();
    std::vector<std::unique_ptr<gallery::Block>> blocks;
    for (GallerySection section : sections)
        blocks.push_back(makeBlock(section, themes.theme(), themes.textScale()));
    return blocks;
}

// The block is measured at the width left inside the padding, the same width it is later painted
// at. For a card 396 wide that is 372, and a block 100 tall makes a card of 124.
qreal cardHeight(const gallery::Block& block, qreal cardWidth) {
    return block.heightFor(cardWidth - 2 * PageMetrics::cardPadding) + 2 * PageMetrics::cardPadding;
}

void paintHeader(QPainter& painter, const QRectF& area, const TavoTheme& theme) {
    // Centres the icon in the header's height: 30 in 40 leaves 5 above and below. With a padding
    // of 12 it spans 12 to 42 across, and the text starts at 54.
    const QRectF iconRect(area.left(), area.center().y() - PageMetrics::headerIconSize / 2,
                          PageMetrics::headerIconSize, PageMetrics::headerIconSize);
    loadAssetIcon(QString::fromLatin1(appIconAssetPath)).paint(&painter, iconRect.toRect());
    const qreal textLeft = iconRect.right() + PageMetrics::headerIconGap;
    const QRectF text(textLeft, area.top(), area.right() - textLeft, area.height());
    painter.setPen(theme.text);
    painter.setFont(chromeFont(PageMetrics::headerTitleSize, 600));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QStringLiteral("Gallery"));
    painter.setPen(theme.muted);
    painter.setFont(chromeFont(PageMetrics::headerSubtitleSize, 400));
    const AppLocalizations& texts = appLocalizations();
    // Title and subtitle share one rectangle, the title held to its top and this line to its
    // bottom, so neither needs an offset of its own.
    painter.drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                     texts.appearance() + QStringLiteral(" · ") +
                         (theme.isDark() ? texts.dark() : texts.light()));
}

void paintCard(QPainter& painter, const QRectF& card, const TavoTheme& theme) {
    // A stroke is centred on its path. Pulling the path in by half the border, 0.5, keeps the
    // whole line inside the card's rectangle.
    const qreal half = PageMetrics::cardBorder / 2;
    painter.setPen(QPen(theme.scheme.outlineVariant, PageMetrics::cardBorder));
    painter.setBrush(theme.card);
    painter.drawRoundedRect(card.adjusted(half, half, -half, -half), PageMetrics::cardRadius,
                            PageMetrics::cardRadius);
}

} // namespace

const QList<GallerySection>& allGallerySections() {
    static const QList<GallerySection> sections{GallerySection::colourRoles, GallerySection::fixedColours,
                                                GallerySection::typeScale, GallerySection::serifStyles,
                                                GallerySection::strokeIcons};
    return sections;
}

// ---- GalleryCanvas ----------------------------------------------------------------------------------------

GalleryCanvas::GalleryCanvas(QList<GallerySection> sections, QWidget* parent)
    : QWidget(parent)
    , m_sections(std::move(sections)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The scroll area looks at this flag in the size policy before it asks for a height for the
    // width; overriding hasHeightForWidth() alone would not be enough.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A theme change can alter the block heights, hence the new geometry; the repaint is asked for
    // separately because the colours change even when the size does not.
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        updateGeometry();
        update();
    });
}

// At 420 wide the padding is 12 and the cards are 396. One block 100 tall gives 12 + 40 + 20 + 24
// + 124 + 12 = 232; without sections 64 remains. Rounding up keeps a fractional last row from
// being cut off.
int GalleryCanvas::heightForWidth(int width) const {
    const qreal padding = pagePadding(width);
    const qreal cardWidth = width - 2 * padding;
    qreal height = padding + PageMetrics::headerHeight;
    for (const auto& block : makeBlocks(m_sections))
        height += PageMetrics::sectionGap + PageMetrics::sectionTitleHeight + cardHeight(*block, cardWidth);
    return qCeil(height + padding);
}

QSize GalleryCanvas::sizeHint() const {
    return {PageMetrics::preferredWidth, heightForWidth(PageMetrics::preferredWidth)};
}

void GalleryCanvas::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), theme.page);

    const qreal padding = pagePadding(width());
    const qreal contentWidth = width() - 2 * padding;
    paintHeader(painter, QRectF(padding, padding, contentWidth, PageMetrics::headerHeight), theme);

    qreal top = padding + PageMetrics::headerHeight;
    // Here top runs down the page. With a padding of 12 it starts at 52, the first title sits at
    // 72 and its card at 96.
    for (const auto& block : makeBlocks(m_sections)) {
        top += PageMetrics::sectionGap;
        // Pen and font are set again for each title, since the card and block painted before it
        // share this painter and no state is saved or restored between them.
        painter.setPen(theme.muted);
        painter.setFont(chromeFont(PageMetrics::sectionTitleSize, 600));
        painter.drawText(QRectF(padding, top, contentWidth, PageMetrics::sectionTitleHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, block->title());
        top += PageMetrics::sectionTitleHeight;

        const QRectF card(padding, top, contentWidth, cardHeight(*block, contentWidth));
        paintCard(painter, card, theme);
        block->paint(painter, card.adjusted(PageMetrics::cardPadding, PageMetrics::cardPadding,
                                            -PageMetrics::cardPadding, -PageMetrics::cardPadding));
        // The bottom of a QRectF is exactly top plus height, so the next section starts from the
        // same sum that heightForWidth() adds up.
        top = card.bottom();
    }
}

// The header and the blocks fetch their texts while painting, so a repaint is enough to show the
// new language.
void GalleryCanvas::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        update();
    QWidget::changeEvent(event);
}

// ---- GalleryPage ------------------------------------------------------------------------------------------

GalleryPage::GalleryPage(QList<GallerySection> sections, QWidget* parent)
    : QScrollArea(parent)
    , m_canvas(new GalleryCanvas(std::move(sections))) {
    setFrameShape(QFrame::NoFrame);
    // Lets the canvas follow the viewport's width and take its height from that, which is why no
    // horizontal scroll bar is needed.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership here, which is why the canvas is created without a parent.
    setWidget(m_canvas);
    applyTheme();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &GalleryPage::applyTheme);
}

// Gives the viewport the colour the canvas fills itself with, so any part the canvas does not
// cover looks the same. Only the Window role changes; the rest of the palette is kept. It runs
// once at construction and again on each theme change.
void GalleryPage::applyTheme() {
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, currentTheme().page);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
}

} // namespace velyn

#include "moc_gallery_page.cpp"
