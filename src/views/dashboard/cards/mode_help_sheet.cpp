#include "dashboard/cards/mode_help_sheet.h"

#include "dashboard/cards/card_style.h"
#include "l10n/app_localizations.h"
#include "theme/theme_manager.h"
#include "widgets/motion/curves.h"
#include "widgets/scroll.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace velyn {

namespace {

struct HelpStyle {
    static constexpr QRgb barrier = 0x8A000000; // black at 54 %
    static constexpr TransitionTimes times{std::chrono::milliseconds(250), std::chrono::milliseconds(200)};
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
    static constexpr qreal closeShare = 0.25;
};

// The sheet's surface: the theme's sheet colour with rounded top corners and the drag handle; a drag on
// any part that does not take the pointer itself moves the sheet.
class HelpPanel final : public QWidget {
public:
    HelpPanel() { setObjectName(QStringLiteral("modeHelpSheet")); }

    void attach(ModeHelpSheetLayer* layer) { m_layer = layer; }

protected:
    void paintEvent(QPaintEvent*) override {
        const cards::CardPalette palette = cards::CardPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        const qreal r = ModeHelpSheetLayer::kRadius;
        QPainterPath path;
        path.moveTo(box.bottomLeft());
        path.lineTo(box.left(), box.top() + r);
        path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
        path.lineTo(box.right() - r, box.top());
        path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
        path.lineTo(box.bottomRight());
        path.closeSubpath();
        painter.fillPath(path, palette.sheetBackground);

        QColor handle = palette.muted;
        handle.setAlphaF(0.5f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(handle);
        const QRectF grip((width() - HelpStyle::handle.width()) / 2.0, HelpStyle::handleTop,
                          HelpStyle::handle.width(), HelpStyle::handle.height());
        painter.drawRoundedRect(grip, grip.height() / 2, grip.height() / 2);
    }
    void mousePressEvent(QMouseEvent* event) override {
        m_lastY = event->globalPosition().y();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_lastY || !m_layer)
            return;
        const qreal y = event->globalPosition().y();
        m_layer->dragBy(y - *m_lastY);
        m_lastY = y;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool dragging = m_lastY.has_value();
        m_lastY.reset();
        event->accept();
        if (dragging && m_layer)
            m_layer->endDrag();
    }

private:
    ModeHelpSheetLayer* m_layer = nullptr;
    std::optional<qreal> m_lastY;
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

void SpacedText::setColor(QColor color) {
    m_color = color;
    update();
}

namespace {

// Lays `text` out at `width` and hands each line with its top to `place`; yields the lines' total height.
template <typename Place>
qreal layOut(const QString& source, const QFont& font, qreal width, qreal lineHeight, Place&& place) {
    QString text = source;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max<qreal>(1, width));
        // Each line stands in a box of the line height, its glyphs centred in it.
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    layout.endLayout();
    place(layout);
    return y;
}

} // namespace

int SpacedText::heightForWidth(int width) const {
    const qreal lineHeight = m_font.pixelSize() * m_lineHeight;
    return int(std::ceil(layOut(m_text, m_font, width, lineHeight, [](const QTextLayout&) {})));
}

QSize SpacedText::sizeHint() const {
    return {300, heightForWidth(300)};
}

QSize SpacedText::minimumSizeHint() const {
    return {60, int(std::ceil(m_font.pixelSize() * m_lineHeight))};
}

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
    column->setContentsMargins(ModeHelpSheetLayer::kSideMargin, 0, ModeHelpSheetLayer::kSideMargin,
                               HelpStyle::bodyBottom);
    column->setSpacing(0);
    auto* title =
        new SpacedText(texts.modeHelpTitle(), sizedFont(HelpStyle::titleSize, HelpStyle::titleWeight),
                       palette.primaryText, 1.3, body);
    title->setObjectName(QStringLiteral("modeHelpTitle"));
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
        column->addSpacing(HelpStyle::sectionGap);
    }
    return body;
}

// The surface with the scrolling body; its height for a width is the handle's room and the whole body.
class HelpSurface final : public QWidget {
public:
    HelpSurface()
        : m_panel(new HelpPanel) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(m_panel);
        auto* inner = new QVBoxLayout(m_panel);
        inner->setContentsMargins(0, HelpStyle::bodyTop, 0, 0);
        auto* scroll = new QScrollArea(m_panel);
        m_scroll = scroll;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        CommonScrollBar::install(*scroll);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setAutoFillBackground(false);
        m_body = helpBody(nullptr);
        m_body->setAutoFillBackground(false);
        scroll->setWidget(m_body);
        inner->addWidget(scroll);
    }

    void attach(ModeHelpSheetLayer* layer) { m_panel->attach(layer); }
    QScrollArea* scrollArea() const { return m_scroll; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return HelpStyle::bodyTop + m_body->heightForWidth(width);
    }

private:
    HelpPanel* m_panel;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace

// ---- The sheet
// -----------------------------------------------------------------------------------------------------

ModeHelpSheetLayer::ModeHelpSheetLayer()
    : ModalLayer(
          new HelpSurface,
          BarrierStyle{QColor::fromRgba(HelpStyle::barrier), motion::curves::ease.easing(), false, true},
          HelpStyle::times) {
    auto* surface = static_cast<HelpSurface*>(panel());
    surface->attach(this);
    m_scroll = surface->scrollArea();
}

int ModeHelpSheetLayer::sheetHeight() const {
    QWidget* sheet = panel();
    const int wanted = sheet->heightForWidth(width());
    return std::min(wanted, int(std::floor(height() * kMaxShare)));
}

void ModeHelpSheetLayer::dragBy(qreal dy) {
    m_dragOffset = std::max<qreal>(0, m_dragOffset + dy);
    placeContent(transition());
}

void ModeHelpSheetLayer::endDrag() {
    if (m_dragOffset > sheetHeight() * HelpStyle::closeShare) {
        dismiss();
        return;
    }
    m_dragOffset = 0;
    placeContent(transition());
}

void ModeHelpSheetLayer::placeContent(qreal t) {
    QWidget* sheet = panel();
    const int sheetHeight = this->sheetHeight();
    const qreal shown = motion::curves::standardDecelerate.at(t);
    const int top = int(std::lround(height() - sheetHeight * shown + m_dragOffset));
    sheet->setGeometry(0, top, width(), sheetHeight);
}

QCoro::Task<std::optional<std::any>> showModeHelpSheet(QWidget& context) {
    OverlayHost* host = OverlayHost::of(&context);
    if (!host)
        throw std::logic_error("no overlay over this view");
    auto* layer = new ModeHelpSheetLayer;
    host->push(layer);
    QCoro::Task<std::optional<std::any>> closed = layer->result();
    co_return co_await std::move(closed);
}

} // namespace velyn

#include "moc_mode_help_sheet.cpp"
