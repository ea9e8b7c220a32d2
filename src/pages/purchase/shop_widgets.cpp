/*
 * Paints and animates the small set of widgets and icons that the shop pages are built from.
 * Colours and fonts come from the helpers at the top, and icons and the busy arc are static
 * drawings that several widgets can share. The spinner and the button each run their own turn
 * controller, whose completion starts the next turn for as long as the widget is visible and
 * motion is on. The message bar lives on top of its page, shows one text at a time and keeps later
 * ones in a queue that its timer works off.
 */
#include "pages/purchase/shop_widgets.h"

#include "theme/theme_manager.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/ui_clock.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

namespace velyn::shop {

QColor mutedColor(const TavoTheme& theme) {
    return QColor::fromRgba(theme.isDark() ? 0xFF95A0B2 : 0xFF667085);
}

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The text scale is read on each call. Code that asks for the font while painting follows a
// changed scale, while a font set once on a label keeps the scale of that moment.
QFont shopFont(qreal size, int weight) {
    TextStyle style;
    style.size = size;
    style.weight = weight;
    return style.font(ThemeManager::instance().textScale());
}

// Sets three roles because widgets differ in the one they draw with: a label reads WindowText, a
// button ButtonText and a text field Text.
void setTextColor(QWidget* label, const QColor& color) {
    QPalette palette = label->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, color);
    label->setPalette(palette);
}

// Plain text format makes markup in the text appear literally. Mouse events pass through the
// label, so a click on it reaches the card or page underneath.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// ---- Icons ----------------------------------------------------------------------------------------------

void paintShopIcon(QPainter& painter, ShopIcon icon, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Icons are drawn on a 24 by 24 grid and scaled by the box's width alone, so the box should be
    // square. A box 18 wide gives a unit of 0.75, which also thins the pen of 2 to 1.5.
    const qreal unit = box.width() / 24;
    painter.translate(box.topLeft());
    painter.scale(unit, unit);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case ShopIcon::close:
        painter.drawLine(QPointF(6, 6), QPointF(18, 18));
        painter.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case ShopIcon::check:
        painter.drawPolyline(QPolygonF({QPointF(4.5, 12.5), QPointF(9.5, 17.5), QPointF(19.5, 6.5)}));
        break;
    case ShopIcon::wallet:
        painter.drawRoundedRect(QRectF(3, 6, 18, 13), 2.5, 2.5);
        painter.drawLine(QPointF(5, 6), QPointF(15, 3));
        painter.drawRoundedRect(QRectF(14, 10.5, 7, 4.5), 1.5, 1.5);
        break;
    case ShopIcon::chat: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 4, 18, 13), 5, 5);
        painter.drawPath(bubble);
        painter.drawPolyline(QPolygonF({QPointF(8, 17), QPointF(7, 21), QPointF(12, 17)}));
        // The two dots are filled shapes without an outline. The restore at the end gives the
        // caller its own pen and brush back.
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(9, 10.5), 1.2, 1.2);
        painter.drawEllipse(QPointF(15, 10.5), 1.2, 1.2);
        break;
    }
    case ShopIcon::gift:
    case ShopIcon::giftFilled:
        if (icon == ShopIcon::giftFilled) {
            painter.setBrush(withAlpha(color, 0.25));
        }
        painter.drawRect(QRectF(4, 11, 16, 10));
        painter.drawRect(QRectF(3, 7.5, 18, 3.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(12, 7.5), QPointF(12, 21));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // This loop runs from 0 to 270 degrees and the next from -90 to 180, so each leaves open
        // the lower quarter that faces the middle line.
        painter.drawArc(QRectF(7, 3, 5, 5), 0, 270 * 16);
        painter.drawArc(QRectF(12, 3, 5, 5), -90 * 16, 270 * 16);
        break;
    case ShopIcon::send:
        painter.drawPolygon(QPolygonF({QPointF(3, 11), QPointF(21, 3), QPointF(14, 21), QPointF(11, 13)}));
        painter.drawLine(QPointF(11, 13), QPointF(21, 3));
        break;
    case ShopIcon::copy:
        painter.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        painter.drawPolyline(
            QPolygonF({QPointF(16, 8), QPointF(16, 4), QPointF(4, 4), QPointF(4, 17), QPointF(8, 17)}));
        break;
    case ShopIcon::megaphone:
        painter.drawPolygon(QPolygonF({QPointF(3, 10), QPointF(3, 14), QPointF(8, 14), QPointF(17, 19),
                                       QPointF(17, 5), QPointF(8, 10)}));
        painter.drawLine(QPointF(20, 10), QPointF(20, 14));
        painter.drawLine(QPointF(7, 14), QPointF(8.5, 20));
        break;
    }
    painter.restore();
}

// ---- Spinner -------------------------------------------------------------------------------------------

namespace {
// The time of one full turn, shared by the spinner and the busy button.
constexpr std::chrono::milliseconds kTurn{900};
}

ShopSpinner::ShopSpinner(int size, QColor color, qreal stroke, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
    , m_stroke(stroke)
    , m_turn(new motion::AnimationController(kTurn, this)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_turn, &motion::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    // Completion leads back to spin(), which makes the single turn a loop without a repeating
    // timer.
    connect(m_turn, &motion::AnimationController::completed, this, &ShopSpinner::spin);
}

void ShopSpinner::setColor(QColor color) {
    m_color = color;
    update();
}

qreal ShopSpinner::turn() const {
    return m_turn->value();
}

// Starts one turn from the top. Since each completed turn comes back here, the check for
// visibility also ends the loop once the widget is hidden, and showEvent has to start it again.
void ShopSpinner::spin() {
    // With motion off a restart would complete at once, again and again: the arc then stands still.
    if (!isVisible() || !motion::shouldAnimate())
        return;
    m_turn->setValue(0);
    m_turn->forward();
}

void ShopSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A turn that is already running is left alone, as a restart would make the arc jump back to
    // the top.
    if (!m_turn->isAnimating())
        spin();
}

void ShopSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_turn->setValue(0);
}

void ShopSpinner::paintArc(QPainter& painter, const QRectF& box, const QColor& color, qreal stroke,
                           qreal turn) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withAlpha(color, 0.18), stroke));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the ring's line, so half its width is taken off each side to keep the
    // stroke within the box. A box of 20 with a stroke of 2 gives a ring 18 across.
    const QRectF ring = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.drawEllipse(ring);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    // The arc starts at twelve o'clock and moves clockwise. Turn 0 gives 1440, which is 90
    // degrees, and turn 0.25 gives 0, which is three o'clock. Turn 1 gives -4320, or -270 degrees,
    // the same place as turn 0, so the next turn joins on without a jump.
    const int start = -qRound(turn * 360.0 * 16.0) + 90 * 16;
    painter.drawArc(ring, start, -100 * 16);
    painter.restore();
}

void ShopSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintArc(painter, QRectF(rect()), m_color, m_stroke, m_turn->value());
}

// ---- Button --------------------------------------------------------------------------------------------

ShopButton::ShopButton(Kind kind, QColor color, const QString& label, int height, QWidget* parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_color(color)
    , m_height(height)
    , m_turn(new motion::AnimationController(kTurn, this)) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_turn, &motion::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_turn, &motion::AnimationController::completed, this, &ShopButton::spin);
}

QSize ShopButton::sizeHint() const {
    // Must be the font that paintEvent uses, or the measured width would not fit the drawn text.
    // The 40 is side padding, and an icon adds 24.
    const QFontMetrics metrics(shopFont(m_fontSize, 600));
    return {metrics.horizontalAdvance(text()) + 40 + (m_hasIcon ? 24 : 0), m_height};
}

void ShopButton::setColor(QColor color) {
    m_color = color;
    update();
}

// A repeated call with the same state returns early, so a running arc is not set back. This
// changes only the look: whoever sets the button busy decides separately whether it is enabled.
void ShopButton::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy)
        spin();
    else
        m_turn->setValue(0);
    update();
}

void ShopButton::spin() {
    // A button made busy while hidden starts nothing here. Its showEvent picks the turn up later.
    if (!m_busy || !isVisible() || !motion::shouldAnimate())
        return;
    m_turn->setValue(0);
    m_turn->forward();
}

void ShopButton::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    if (m_busy && !m_turn->isAnimating())
        spin();
}

void ShopButton::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    m_turn->setValue(0);
}

void ShopButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled button fades, except while busy, so that the arc stays at full strength.
    if (!isEnabled() && !m_busy)
        painter.setOpacity(0.4);
    // The half-pixel inset puts the one-pixel outline wholly inside the widget instead of cutting
    // it at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool hover = underMouse() && isEnabled();
    // This colour serves the text, the icon and the busy arc alike. The filled kind switches it to
    // white, since its own colour is already the background.
    QColor label = m_color;
    switch (m_kind) {
    case Kind::filled:
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover ? m_color.darker(108) : m_color);
        painter.drawRoundedRect(box, m_radius, m_radius);
        label = Qt::white;
        break;
    case Kind::outlined:
        painter.setPen(QPen(m_color, 1));
        painter.setBrush(hover ? withAlpha(m_color, 0.06) : QColor(Qt::transparent));
        painter.drawRoundedRect(box, m_radius, m_radius);
        break;
    case Kind::text:
        if (hover) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(m_color, 0.08));
            painter.drawRoundedRect(box, m_radius, m_radius);
        }
        break;
    }
    // The arc takes the place of both icon and text. sizeHint() does not look at the busy state,
    // so the button keeps its width during the change.
    if (m_busy) {
        const qreal size = 20;
        const QRectF spinner(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
        ShopSpinner::paintArc(painter, spinner, label, 2, m_turn->value());
        return;
    }
    painter.setFont(shopFont(m_fontSize, 600));
    painter.setPen(label);
    if (!m_hasIcon) {
        painter.drawText(box, Qt::AlignCenter, text());
        return;
    }
    const qreal iconSize = 18;
    const qreal textWidth = painter.fontMetrics().horizontalAdvance(text());
    // Icon, gap and text are centred as one group. A text 60 wide makes 18 + 8 + 60 = 86, so the
    // icon starts 43 left of the middle.
    const qreal total = iconSize + 8 + textWidth;
    const qreal left = box.center().x() - total / 2;
    paintShopIcon(painter, m_icon, QRectF(left, box.center().y() - iconSize / 2, iconSize, iconSize), label);
    // The extra 2 gives the text a little room beyond its measured width.
    painter.drawText(QRectF(left + iconSize + 8, box.top(), textWidth + 2, box.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- Card ----------------------------------------------------------------------------------------------

ShopCard::ShopCard(QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ShopCard::setHighlighted(bool highlighted) {
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

// The card's contents decide its size through their layout. The fixed sizes here and in
// minimumSizeHint() apply only to a card without a layout.
QSize ShopCard::sizeHint() const {
    return layout() ? layout()->sizeHint() : QSize(120, 56);
}

QSize ShopCard::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QSize(60, 40);
}

void ShopCard::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue = QColor::fromRgba(kBlue);
    if (m_highlighted) {
        const qreal border = 1.6;
        const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        // The opaque base goes first because the blue laid over it is translucent. Without the
        // base, the page's background would show through the tint.
        painter.setBrush(theme.isDark() ? QColor::fromRgba(0xFF1A1F29) : QColor(Qt::white));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(box, 14, 14);
        painter.setBrush(withAlpha(blue, theme.isDark() ? 0.18 : 0.08));
        painter.setPen(QPen(blue, border));
        painter.drawRoundedRect(box, 14, 14);
        return;
    }
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(theme.isDark() ? QColor::fromRgba(0xFF1A1F29) : QColor(Qt::white));
    painter.setPen(QPen(QColor::fromRgba(theme.isDark() ? 0xFF262D3A : 0xFFE3E8EF), 1));
    painter.drawRoundedRect(box, 14, 14);
}

// ---- Message bar -----------------------------------------------------------------------------------------

MessageBar::MessageBar(QWidget* page)
    : QWidget(page)
    , m_text(plainLabel(QString(), this))
    , m_timer(new UiTimer(this)) {
    setObjectName(QStringLiteral("messageBar"));
    m_text->setObjectName(QStringLiteral("messageText"));
    m_text->setWordWrap(true);
    m_text->setFont(shopFont(14));
    setTextColor(m_text, QColor::fromRgba(0xFFF5EFF7));
    m_timer->setSingleShot(true);
    connect(m_timer, &UiTimer::timeout, this, &MessageBar::next);
    // The bar is not in a layout, so it watches the page's resize events to keep its place at the
    // bottom.
    page->installEventFilter(this);
    hide();
}

// A `follow` message waits its turn if the bar is up and otherwise shows at once. A `replace`
// message drops the queue and takes over the bar immediately.
void MessageBar::showMessage(const QString& text, Mode mode) {
    // isVisibleTo() asks whether the bar itself is hidden, not whether the page is on screen.
    // Messages therefore queue properly even before the page is shown.
    if (mode == Mode::follow && isVisibleTo(parentWidget())) {
        m_waiting << text;
        return;
    }
    if (mode == Mode::replace)
        m_waiting.clear();
    showNow(text);
}

void MessageBar::showNow(const QString& text) {
    // The text must be set before place(), which measures it to find the bar's height. Raising the
    // bar keeps it above widgets added to the page later.
    m_text->setText(text);
    show();
    raise();
    place();
    m_timer->start(kShowFor);
}

// Runs when the timer ends. Waiting texts come out in the order they arrived, each with its own
// full showing time, and the bar hides once none is left.
void MessageBar::next() {
    if (m_waiting.isEmpty()) {
        hide();
        return;
    }
    showNow(m_waiting.takeFirst());
}

void MessageBar::place() {
    QWidget* page = parentWidget();
    const int margin = 12;
    // The bar keeps 12 free on both sides and stops growing at 560. A page 400 wide gives a bar of
    // 376 at x 12, and a page 1000 wide gives one of 560 at x 220.
    const int width = std::min(page->width() - 2 * margin, 560);
    const int textWidth = width - 32;
    // The wrapped height depends on the width, so the width is settled first. If the label reports
    // no height for it, its size hint is used.
    const int textHeight = m_text->heightForWidth(textWidth) > 0 ? m_text->heightForWidth(textWidth)
                                                                 : m_text->sizeHint().height();
    // The 28 is 14 above and below the text, just as the 32 taken off the width is 16 on each
    // side. Both must match the label's position set below.
    const int height = textHeight + 28;
    setGeometry((page->width() - width) / 2, page->height() - height - margin, width, height);
    m_text->setGeometry(16, 14, textWidth, textHeight);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisibleTo(parentWidget()))
        place();
    // The resize is only observed and passed on, so the page still handles it itself.
    return QWidget::eventFilter(watched, event);
}

void MessageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xFF322F35));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace velyn::shop
