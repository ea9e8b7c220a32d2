/*
 * Builds the widgets and draws the line icons that the shop's pages are put together from. The
 * builders rest on each other: errorBody uses plainLabel, shopFont and shopButton, while
 * loadingBody uses shopSpinner. Both bodies are created without a parent, so the caller must place
 * them in a widget or delete them. ShopCard keeps a single flag, which decides how it is painted
 * and what it answers as a choice.
 */
#include "shop/shop_widgets.h"

#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velyn::shop {

QColor mutedColor(const TavoTheme& theme) {
    return QColor::fromRgba(theme.isDark() ? 0xFF95A0B2 : 0xFF667085);
}

// Replaces the alpha (0 to 1) instead of scaling it: a colour at 0.5 given 0.25 ends at 0.25, not
// 0.125.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The text scale is read at the call, so a font already handed out keeps its size when the scale
// changes later.
QFont shopFont(qreal size, int weight) {
    TextStyle style;
    style.size = size;
    style.weight = weight;
    return style.font(ThemeManager::instance().textScale());
}

void setTextColor(QWidget* label, const QColor& color) {
    QPalette palette = label->palette();
    // Setting a role without naming a colour group covers the active, inactive and disabled states
    // alike.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, color);
    label->setPalette(palette);
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The format comes before the text, so the text is never examined for markup; tags in it show
    // as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    // Presses pass to the widget beneath, so a label inside a card or button does not swallow its
    // clicks.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// ---- Icons ----------------------------------------------------------------------------------------------

void paintShopIcon(QPainter& painter, ShopIcon icon, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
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
        // The dots are filled and have no outline. They come last because the changed brush and
        // pen would alter the strokes of the bubble and its tail.
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(9, 10.5), 1.2, 1.2);
        painter.drawEllipse(QPointF(15, 10.5), 1.2, 1.2);
        break;
    }
    case ShopIcon::gift:
    case ShopIcon::giftFilled:
        // Both gifts share one outline; the filled one only tints the box and lid at a quarter
        // opacity.
        if (icon == ShopIcon::giftFilled) {
            painter.setBrush(withAlpha(color, 0.25));
        }
        painter.drawRect(QRectF(4, 11, 16, 10));
        painter.drawRect(QRectF(3, 7.5, 18, 3.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(12, 7.5), QPointF(12, 21));
        // Arc angles are sixteenths of a degree, counterclockwise from three o'clock. The left
        // loop starts at (12, 5.5) and the right one ends there, so the two halves of the bow meet
        // on the ribbon's centre line.
        painter.drawArc(QRectF(7, 3, 5, 5), 0, 270 * 16);
        painter.drawArc(QRectF(12, 3, 5, 5), -90 * 16, 270 * 16);
        break;
    case ShopIcon::send:
        painter.drawPolygon(QPolygonF({QPointF(3, 11), QPointF(21, 3), QPointF(14, 21), QPointF(11, 13)}));
        painter.drawLine(QPointF(11, 13), QPointF(21, 3));
        break;
    case ShopIcon::copy:
        painter.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
        // The rear sheet is left open where the front one covers it: the line starts on the front
        // sheet's top edge at (16, 8) and ends on its left edge at (8, 17).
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

// ---- Spinner and button ------------------------------------------------------------------------------

Spinner* shopSpinner(int size, QColor color, qreal stroke, QWidget* parent) {
    return new Spinner(size, color, stroke, SpinnerLook::tracked, parent);
}

BusyButton* shopButton(BusyButton::Kind kind, QColor color, const QString& label, int height,
                       QWidget* parent) {
    auto* button = new BusyButton(kind, color, height, parent);
    button->setText(label);
    button->setDisabledOpacity(0.4);
    button->setSpinnerLook(SpinnerLook::tracked);
    return button;
}

QWidget* loadingBody(QColor color) {
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    auto* spinner = shopSpinner(32, color, 3, body);
    spinner->setObjectName(QStringLiteral("loadingSpinner"));
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return body;
}

ErrorBody errorBody(QColor color, std::function<void()> retry) {
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    // The text starts empty; the caller fills it through the returned pointer, which is valid only
    // as long as the body that owns the label.
    QLabel* text = plainLabel(QString(), body);
    text->setObjectName(QStringLiteral("errorText"));
    text->setFont(shopFont(15));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addSpacing(16);
    auto* button = shopButton(BusyButton::Kind::outlined, color, QStringLiteral("重试"), 44, body);
    button->setObjectName(QStringLiteral("retry"));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setFixedWidth(140);
    // The button is the connection's context, so the callback is dropped with it. It must hold a
    // callable, as an empty std::function throws when called.
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(retry));
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return {body, text};
}

BusyButton::IconPainter shopIconPainter(ShopIcon icon) {
    // The icon is captured by value, so the painter can outlive this call.
    return [icon](QPainter& painter, const QRectF& box, const QColor& color) {
        paintShopIcon(painter, icon, box, color);
    };
}

// ---- Card ----------------------------------------------------------------------------------------------

ShopCard::ShopCard(QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ShopCard::setHighlighted(bool highlighted) {
    // Setting the same state again must stay silent, or a page that refreshes all its cards would
    // announce changes that did not happen.
    if (m_highlighted == highlighted)
        return;
    // Stored before the announcement, so a listener that asks isChosen in response gets the new
    // state.
    m_highlighted = highlighted;
    announceStateChange(this);
    update();
}

QSize ShopCard::sizeHint() const {
    // The layout of the caller's children decides the size; the fixed size serves a card that has
    // no layout.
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
        // A stroke is centred on its path, so the box is inset by half the border to keep it
        // inside the widget: a 200-wide card has its path from 0.8 to 199.2.
        const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        painter.setBrush(theme.isDark() ? QColor::fromRgba(0xFF1A1F29) : QColor(Qt::white));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(box, 14, 14);
        // The translucent blue goes over the opaque card colour painted just before, so the tint
        // does not depend on what lies behind the card.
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

} // namespace velyn::shop

#include "moc_shop_widgets.cpp"
