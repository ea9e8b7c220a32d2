/*
 * Paints a flat text button in two variants from the current theme, with size, padding and corner
 * radius taken from one metrics lookup that both sizeHint() and paintEvent() use. Hover is tracked
 * here by enter and leave events, while the pressed state comes from QAbstractButton; both only
 * tint the button. A theme change refreshes the font and the layout.
 */
#include "widgets/overlay_button.h"

#include "theme/component_style.h"
#include "theme/theme_manager.h"

#include <QEnterEvent>
#include <QPainter>

#include <algorithm>

namespace velyn {

namespace {

struct ButtonMetrics {
    int height;
    int horizontalPadding;
    qreal radius; // none: fully rounded ends
};

constexpr ButtonMetrics kTextButton{40, 12, -1};

// The compact filled button: tight padding, the standard button's radius, compact density.
ButtonMetrics tonalMetrics() {
    const ComponentStyle& style = componentStyle();
    return {style.button.height - style.compactFilledButton.densityShrink,
            style.compactFilledButton.horizontalPadding, style.button.radius};
}

ButtonMetrics metricsOf(OverlayButton::Variant variant) {
    return variant == OverlayButton::Variant::tonal ? tonalMetrics() : kTextButton;
}
constexpr int kOverlayHoverAlpha = 20;
constexpr int kOverlayPressedAlpha = 31;

} // namespace

OverlayButton::OverlayButton(Variant variant, const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , m_variant(variant) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, and the layer's own focus walk looks for this flag; a click leaves
    // the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setFont(currentTheme().textTheme.labelLarge.font(ThemeManager::instance().textScale()));
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        setFont(currentTheme().textTheme.labelLarge.font(ThemeManager::instance().textScale()));
        // The new font can change the label's width, so layouts must ask sizeHint() again.
        updateGeometry();
        update();
    });
}

QSize OverlayButton::sizeHint() const {
    const ButtonMetrics m = metricsOf(m_variant);
    const int textWidth = fontMetrics().horizontalAdvance(text());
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
    const ButtonMetrics m = metricsOf(m_variant);
    // The text variant's -1 means fully rounded: a button 40 high gets 20. A given radius is
    // capped at half the height, so the corners cannot overlap.
    const qreal radius = m.radius >= 0 ? std::min(m.radius, box.height() / 2) : box.height() / 2;

    QColor content = scheme.primary;
    if (m_variant == Variant::tonal) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.secondaryContainer);
        painter.drawRoundedRect(box, radius, radius);
        content = scheme.onSecondaryContainer;
    }
    if (isDown() || m_hovered) {
        QColor overlay = content;
        // Pressed wins over hover. The tint lies over the fill and under the label, so the label
        // keeps its full colour.
        overlay.setAlpha(isDown() ? kOverlayPressedAlpha : kOverlayHoverAlpha);
        painter.setPen(Qt::NoPen);
        painter.setBrush(overlay);
        painter.drawRoundedRect(box, radius, radius);
    }

    painter.setPen(content);
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter, text());
}

} // namespace velyn

#include "moc_overlay_button.cpp"
