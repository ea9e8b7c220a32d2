/*
 * Sizes and paints a pill-shaped push button that shows either a label or an icon. The constructor
 * used decides what is stored, and sizeHint and paintEvent both branch on whether there is an icon
 * body. Colours and measures are read from the current theme and component style at each call, so
 * nothing of them is cached here.
 */
#include "widgets/editors/compact_button.h"

#include "common/extensions.h"
#include "theme/color_ext.h"
#include "theme/component_style.h"
#include "theme/svg_icon.h"
#include "theme/tavo_style.h"
#include "theme/theme_manager.h"

#include <QPainter>

#include <cmath>

namespace velyn {

namespace {
// Both are laid over the container in the content colour; the pressed layer replaces the hover
// layer, they do not add up.
constexpr int kCompactHoverAlpha = 0x14;
constexpr int kCompactPressedAlpha = 0x1F;
} // namespace

CompactButton::CompactButton(Fill fill, const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , m_fill(fill) {
    CommonMinFilledButtonTheme(*this);
    // sizeHint measures the label with this font and paintEvent draws with it, so the two widths
    // agree.
    setFont(ComponentStyle::buttonLabel().font(ThemeManager::instance().textScale()));
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on enter and leave, which the hover layer in paintEvent depends on.
    setAttribute(Qt::WA_Hover);
}

CompactButton::CompactButton(Fill fill, QString iconBody, const QString& name, QWidget* parent)
    : QPushButton(parent)
    , m_fill(fill)
    , m_iconBody(std::move(iconBody)) {
    CommonMinIconButtonTheme(*this);
    // The button has no text, so without a name a screen reader has nothing to read out.
    if (!name.isEmpty()) {
        setAccessibleName(name);
        setToolTip(name);
    }
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

qreal CompactButton::iconSize() const {
    return ap(componentStyle().compactIconButton.iconSize);
}

QSize CompactButton::sizeHint() const {
    const ComponentStyle& style = componentStyle();
    const int height = style.button.height - style.compactFilledButton.densityShrink;
    if (isIconButton()) {
        // A round button around the icon.
        const int side =
            std::max(height, int(std::lround(iconSize())) + 2 * style.compactIconButton.horizontalPadding);
        return {side, side};
    }
    // At least as wide as high, so a very short label still leaves room for both round ends. With
    // height 32, label 10 and padding 8 the width is max(32, 26) = 32.
    const int label = fontMetrics().horizontalAdvance(text());
    return {std::max(height, label + 2 * style.compactFilledButton.horizontalPadding), height};
}

void CompactButton::paintEvent(QPaintEvent*) {
    const ColorScheme& scheme = currentTheme().scheme;
    const QColor container = m_fill == Fill::filled ? scheme.primary : scheme.secondaryContainer;
    const QColor content = m_fill == Fill::filled ? scheme.onPrimary : scheme.onSecondaryContainer;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const qreal radius = box.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(container);
    painter.drawRoundedRect(box, radius, radius);
    if (isEnabled() && (isDown() || underMouse())) {
        painter.setBrush(withAlpha(content, isDown() ? kCompactPressedAlpha : kCompactHoverAlpha));
        painter.drawRoundedRect(box, radius, radius);
    }
    if (hasFocus()) {
        // The 2-wide pen is centred on its path: moving the path in by 1 keeps the whole ring
        // inside the widget, and the radius shrinks by 1 to stay concentric.
        painter.setPen(QPen(scheme.primary, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    if (isIconButton()) {
        const qreal size = iconSize();
        const QPixmap icon =
            renderIcon(IconSvg{TavoIcons::svg(m_iconBody, content, size), size}, devicePixelRatioF());
        // The target is in logical units, the source in the pixmap's own pixels: 40 pixels at
        // ratio 2 are drawn 20 units wide.
        const QSizeF shown = icon.deviceIndependentSize();
        painter.drawPixmap(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), icon,
                           QRectF(icon.rect()));
        return;
    }
    painter.setPen(content);
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter, text());
}

QString CompactButton::deleteIcon() {
    // Path elements without colour or size; paintEvent supplies both, so one body serves both
    // fills.
    return QStringLiteral("<path d=\"M4 7h16\"/>\n"
                          "<path d=\"M10 11v6\"/>\n"
                          "<path d=\"M14 11v6\"/>\n"
                          "<path d=\"M6 7l1 12a2 2 0 0 0 2 2h6a2 2 0 0 0 2-2l1-12\"/>\n"
                          "<path d=\"M9 7V4.5a1.5 1.5 0 0 1 1.5-1.5h3a1.5 1.5 0 0 1 1.5 1.5V7\"/>");
}

QString CompactButton::replayIcon() {
    return QStringLiteral("<path d=\"M4 12a8 8 0 1 0 2.35-5.65\"/>\n"
                          "<path d=\"M4 4v5h5\"/>");
}

} // namespace velyn

#include "moc_compact_button.cpp"
