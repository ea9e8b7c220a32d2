/*
 * Builds the help sheet and the text widget it is made of. showModeHelpSheet puts a HelpContent on
 * a modal bottom sheet; HelpContent paints the drag handle itself and holds the title and sections
 * from helpBody in a scroll area. SpacedText measures and paints through the same layOut, so the
 * height it reports is the height its lines take when drawn at that width. That height travels up
 * from the texts through the body's layout and the scroll area, which is how the sheet learns how
 * tall the help is.
 */
#include "dashboard/cards/mode_help_sheet.h"

#include "dashboard/cards/card_style.h"
#include "widgets/accessibility/accessibility.h"
#include "l10n/app_localizations.h"
#include "theme/theme_manager.h"
#include "widgets/scroll.h"
#include "widgets/sheets.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace velyn {

namespace {

// The handle ends at 10 + 4 = 14, so a bodyTop of 30 leaves 16 pixels between it and the help. A
// larger handle or handleTop needs a larger bodyTop, as nothing else keeps the two apart.
struct HelpStyle {
    static constexpr qreal maxShare = 0.9;
    static constexpr int sideMargin = 22;
    static constexpr QSize handle{36, 4};
    static constexpr int handleTop = 10;
    static constexpr int bodyTop = 30;
    static constexpr int bodyBottom = 28;
    static constexpr qreal titleSize = 19;
    static constexpr int titleWeight = 700;
    static constexpr int titleGap = 18;
    static constexpr qreal headingSize = 16;
    static constexpr int headingWeight = 600;
    static constexpr int headingGap = 6;
    static constexpr qreal bodySize = 15;
    static constexpr qreal bodyLineHeight = 1.55;
    static constexpr int sectionGap = 18;
};

QFont sizedFont(qreal size, int weight) {
    return cards::cardFont(size, weight);
}

} // namespace

// ---- Spaced text
// ---------------------------------------------------------------------------------------------------

SpacedText::SpacedText(QString text, QFont font, QColor color, qreal lineHeight, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_font(std::move(font))
    , m_color(color)
    , m_lineHeight(lineHeight) {
    // The height follows the width, like a word-wrapped label.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// A colour does not change the measurements, so a repaint is enough and the layout is not asked
// again.
void SpacedText::setColor(QColor color) {
    m_color = color;
    update();
}

namespace {

// Lays `text` out at `width` and hands each line with its top to `place`; yields the lines' total height.
template <typename Place>
qreal layOut(const QString& source, const QFont& font, qreal width, qreal lineHeight, Place&& place) {
    // QTextLayout takes its text as one paragraph and does not break at a newline; only the line
    // separator forces a new line there.
    QString text = source;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    // A word too long for a line is broken inside instead of running over the edge, which also
    // wraps long text without spaces.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A widget may be measured before it has a width; the floor of 1 keeps a zero or negative
        // width out of the line breaking.
        line.setLineWidth(std::max<qreal>(1, width));
        // Each line stands in a box of the line height, its glyphs centred in it.
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        // The step is the fixed line height, not the line's natural one, so n lines take exactly n
        // times lineHeight whatever fonts their glyphs come from.
        y += lineHeight;
    }
    layout.endLayout();
    // The layout is handed over once and whole, after endLayout, when all lines have their
    // positions. It lives only in this call, so `place` must not keep a reference to it.
    place(layout);
    return y;
}

} // namespace

int SpacedText::heightForWidth(int width) const {
    const qreal lineHeight = m_font.pixelSize() * m_lineHeight;
    return int(std::ceil(layOut(m_text, m_font, width, lineHeight, [](const QTextLayout&) {})));
}

// The width of 300 is only a starting point; a layout that honours height for width asks again
// with the real one.
QSize SpacedText::sizeHint() const {
    return {300, heightForWidth(300)};
}

QSize SpacedText::minimumSizeHint() const {
    return {60, int(std::ceil(m_font.pixelSize() * m_lineHeight))};
}

// The text is laid out anew at each paint for the present width, so there is no stored layout to
// renew after a resize.
void SpacedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color);
    const qreal lineHeight = m_font.pixelSize() * m_lineHeight;
    layOut(m_text, m_font, width(), lineHeight,
           [&painter](const QTextLayout& layout) { layout.draw(&painter, QPointF(0, 0)); });
}

namespace {

// The content of the help: the title and the three sections.
QWidget* helpBody(QWidget* parent) {
    const cards::CardPalette palette = cards::CardPalette::current();
    const AppLocalizations& texts = appLocalizations();
    auto* body = new QWidget(parent);
    body->setObjectName(QStringLiteral("modeHelpBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(HelpStyle::sideMargin, 0, HelpStyle::sideMargin, HelpStyle::bodyBottom);
    column->setSpacing(0);
    auto* title =
        new SpacedText(texts.modeHelpTitle(), sizedFont(HelpStyle::titleSize, HelpStyle::titleWeight),
                       palette.primaryText, 1.3, body);
    title->setObjectName(QStringLiteral("modeHelpTitle"));
    markAsTitle(title);
    column->addWidget(title);
    column->addSpacing(HelpStyle::titleGap);
    const std::pair<QString, QString> sections[] = {
        {texts.ruleMode(), texts.ruleModeHelpBody()},
        {texts.globalMode(), texts.globalModeHelpBody()},
        {texts.tunMode(), texts.tunModeHelpBody()},
    };
    for (const auto& [heading, text] : sections) {
        column->addWidget(new SpacedText(heading, sizedFont(HelpStyle::headingSize, HelpStyle::headingWeight),
                                         palette.accent, 1.3, body));
        column->addSpacing(HelpStyle::headingGap);
        column->addWidget(new SpacedText(text, sizedFont(HelpStyle::bodySize, 400), palette.muted,
                                         HelpStyle::bodyLineHeight, body));
        // The gap also follows the last section, so 18 + 28 = 46 pixels stay free below the help's
        // last line.
        column->addSpacing(HelpStyle::sectionGap);
    }
    return body;
}

// A scroll area that asks for its content's whole height at a width: the sheet is as tall as the help
// while the window has room, and only beyond that does the help scroll.
class WholeHeightScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Makes the layout around it ask for a height at its width; a plain scroll area offers only a
    // size hint with an upper bound. The answer comes from the body's own layout, or is -1,
    // QWidget's value for no preference, while no body is set.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return widget() ? widget()->heightForWidth(width) : -1; }
};

// What stands on the sheet: the drag handle and, below it, the scrolling help.
class HelpContent final : public QWidget {
public:
    HelpContent() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, HelpStyle::bodyTop, 0, 0);
        auto* scroll = new WholeHeightScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        // The body takes the viewport's width, and the texts wrap to it, instead of keeping the
        // width of its size hint.
        scroll->setWidgetResizable(true);
        CommonScrollBar::install(*scroll);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setAutoFillBackground(false);
        // Built without a parent, because setWidget makes it a child of the viewport, which then
        // owns it.
        QWidget* body = helpBody(nullptr);
        body->setAutoFillBackground(false);
        scroll->setWidget(body);
        layout->addWidget(scroll);
    }

protected:
    // The handle is only drawn; closing by a pull is asked for with pullDownToClose in
    // showModeHelpSheet. It is centred at the present width: at 360 pixels it runs from 162 to
    // 198. A radius of half its height makes the ends round.
    void paintEvent(QPaintEvent*) override {
        QColor handle = cards::CardPalette::current().muted;
        handle.setAlphaF(0.5f);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(handle);
        const QRectF grip((width() - HelpStyle::handle.width()) / 2.0, HelpStyle::handleTop,
                          HelpStyle::handle.width(), HelpStyle::handle.height());
        painter.drawRoundedRect(grip, grip.height() / 2, grip.height() / 2);
    }
};

} // namespace

// The sheet's task is handed on as it is, not awaited here, so this function has no coroutine
// frame of its own that would hold on to `context`.
QCoro::Task<std::optional<std::any>> showModeHelpSheet(QWidget& context) {
    return showModalBottomSheetAny(context, new HelpContent,
                                   {.background = cards::CardPalette::current().sheetBackground,
                                    .maxShare = HelpStyle::maxShare,
                                    .pullDownToClose = true});
}

} // namespace velyn

#include "moc_mode_help_sheet.cpp"
