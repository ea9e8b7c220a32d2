/*
 * Sizes and paints a flat button in text, tonal or icon form. Enter and leave events keep a hover
 * flag while the pressed state comes from the base class; paintEvent layers the background, the
 * state overlay and then the label or glyph. The font follows the theme manager, both at
 * construction and at each change it signals.
 */
#include "widgets/overlay_button.h"

#include "theme/theme_manager.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace velyn {

namespace {

struct ButtonMetrics {
    int height;
    int horizontalPadding;
};

constexpr ButtonMetrics kTextButton{40, 12};
constexpr ButtonMetrics kTonalButton{32, 12};
constexpr int kIconButtonSize = 40;
constexpr int kIconGlyph = 18;
constexpr qreal kIconStroke = 2;
// Alphas out of 255: about 8 % for hover and 12 % for a press.
constexpr int kHoverAlpha = 20;
constexpr int kPressedAlpha = 31;

} // namespace

OverlayButton::OverlayButton(Variant variant, const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , m_variant(variant) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // The Tab key reaches the button, but a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setFont(currentTheme().textTheme.labelLarge.font(ThemeManager::instance().textScale()));
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        setFont(currentTheme().textTheme.labelLarge.font(ThemeManager::instance().textScale()));
        // A new font changes the label's width, so the layout has to ask for the size hint again.
        updateGeometry();
        update();
    });
}

QSize OverlayButton::sizeHint() const {
    if (isIcon())
        return {kIconButtonSize, kIconButtonSize};
    const ButtonMetrics m = m_variant == Variant::tonal ? kTonalButton : kTextButton;
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Padding counts once per side: a label 50 wide gives 74 by 40 as a text button and 74 by 32
    // as a tonal one.
    return {textWidth + 2 * m.horizontalPadding, m.height};
}

void OverlayButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void OverlayButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void OverlayButton::paintEvent(QPaintEvent*) {
    const ColorScheme& scheme = currentTheme().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const qreal radius = box.height() / 2;

    QColor content = scheme.primary;
    if (m_variant == Variant::tonal) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.secondaryContainer);
        painter.drawRoundedRect(box, radius, radius);
        content = scheme.onSecondaryContainer;
    } else if (isIcon()) {
        content = scheme.onSurfaceVariant;
    }
    // A press wins over hover. The overlay takes the content colour, so it suits whichever
    // background the variant has.
    if (isDown() || m_hovered) {
        QColor overlay = content;
        overlay.setAlpha(isDown() ? kPressedAlpha : kHoverAlpha);
        painter.setPen(Qt::NoPen);
        painter.setBrush(overlay);
        painter.drawRoundedRect(box, radius, radius);
    }

    if (!isIcon()) {
        painter.setPen(content);
        painter.setFont(font());
        painter.drawText(box, Qt::AlignCenter, text());
        return;
    }
    QPen pen(content, kIconStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // At the hinted size of 40 the glyph box spans 11 to 29 both ways, and the cross, inset by 3,
    // spans 14 to 26.
    const QRectF glyph(box.center() - QPointF(kIconGlyph / 2.0, kIconGlyph / 2.0),
                       QSizeF(kIconGlyph, kIconGlyph));
    QPainterPath path;
    if (m_variant == Variant::close) {
        const QRectF cross = glyph.adjusted(3, 3, -3, -3);
        path.moveTo(cross.topLeft());
        path.lineTo(cross.bottomRight());
        path.moveTo(cross.topRight());
        path.lineTo(cross.bottomLeft());
    } else {
        // An arrow pointing left: both head strokes meet the shaft at its left end and run 6
        // across and 6 up or down, so they stand at 45 degrees.
        const qreal y = glyph.center().y();
        path.moveTo(glyph.right() - 2, y);
        path.lineTo(glyph.left() + 2, y);
        path.moveTo(glyph.left() + 8, y - 6);
        path.lineTo(glyph.left() + 2, y);
        path.lineTo(glyph.left() + 8, y + 6);
    }
    painter.drawPath(path);
}

} // namespace velyn
