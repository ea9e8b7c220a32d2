/*
 * Draws a compact outlined chip and runs its action from a click inside hitRect or from the keys
 * that suit its type. hitRect is shared by hover, press and release, so the cursor, the tint and
 * the action agree on where the chip responds. sizeHint and paintEvent add up the same paddings
 * and icon widths separately, so a change to one must be made in the other. The mouse and key
 * handlers end in run, after which they must leave the chip alone.
 */
#include "widgets/cards/common_chip.h"

#include "theme/color_ext.h"
#include "theme/theme_manager.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velyn {
namespace {

constexpr int kHeight = 32;
constexpr qreal kRadius = 8;
constexpr qreal kChipBorderWidth = 1;
constexpr int kOuterPadding = 8;
constexpr int kChipIconSize = 18;
constexpr int kLabelPadding = 4;
constexpr int kChipHoverAlpha = 20;
constexpr int kPressOverlayAlpha = 31;

} // namespace

CommonChip::CommonChip(QString label, std::function<void()> onPressed, Options options, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_onPressed(std::move(onPressed))
    , m_options(std::move(options)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // Hover depends on where the pointer is inside the chip, so move events are needed even with
    // no button held.
    setMouseTracking(true);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        // A theme change can alter the label's font and with it the chip's width, so the layout is
        // told as well as the painter.
        updateGeometry();
        update();
    });
}

TextStyle CommonChip::labelStyle() const {
    return m_options.style.value_or(currentTheme().textTheme.labelLarge);
}

QFont CommonChip::labelFont() const {
    return labelStyle().font(ThemeManager::instance().textScale());
}

qreal CommonChip::labelWidth() const {
    return QFontMetricsF(labelFont()).horizontalAdvance(m_label);
}

QSize CommonChip::sizeHint() const {
    // A label 50.2 wide gives 16 + 8 + 51 = 75, and an avatar or a delete mark adds 18 each.
    // Rounding up keeps the label from losing a fraction of a pixel.
    int width = 2 * kOuterPadding + 2 * kLabelPadding + int(std::ceil(labelWidth()));
    if (m_options.avatar)
        width += kChipIconSize;
    if (m_options.type == ChipType::delete_)
        width += kChipIconSize;
    return {width, kHeight};
}

QRect CommonChip::deleteMarkRect() const {
    if (m_options.type != ChipType::delete_)
        return {};
    // In a chip 100 wide and 32 high the mark starts at x 74, y 7, leaving 8 to the right end.
    return {width() - kOuterPadding - kChipIconSize, (height() - kChipIconSize) / 2, kChipIconSize,
            kChipIconSize};
}

QRect CommonChip::hitRect() const {
    if (m_options.type != ChipType::delete_)
        return rect();
    // The mark's own box and the padding to the chip's end.
    const QRect mark = deleteMarkRect();
    // For a chip 100 wide the mark starts at 74, so this begins at 70 and is 30 wide, reaching the
    // right end over the full height.
    return {mark.left() - kLabelPadding, 0, width() - mark.left() + kLabelPadding, height()};
}

void CommonChip::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    const ColorScheme& scheme = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal inset = kChipBorderWidth / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
    // A press keeps its tint when the pointer is dragged out, since the pressed flag lasts until
    // the release; the press alpha wins when both flags are set.
    if (m_hovered || m_pressed) {
        const QColor overlay =
            withAlpha(scheme.onSurfaceVariant, m_pressed ? kPressOverlayAlpha : kChipHoverAlpha);
        if (m_options.type == ChipType::delete_) {
            QPainterPath mark;
            // Widens the 18-pixel box by 3 on each side to a disc 24 across.
            mark.addEllipse(QRectF(deleteMarkRect()).adjusted(-3, -3, 3, 3));
            painter.fillPath(mark, overlay);
        } else {
            painter.fillPath(shape, overlay);
        }
    }
    // Stroked after the tint, so the outline is not covered by it.
    painter.strokePath(shape, QPen(scheme.outlineVariant, kChipBorderWidth));

    // Runs from left to right: the label starts at 12, or at 30 after an avatar.
    qreal x = kOuterPadding;
    const qreal iconTop = (height() - kChipIconSize) / 2.0;
    if (m_options.avatar) {
        m_options.avatar(painter, QRectF(x, iconTop, kChipIconSize, kChipIconSize), scheme.primary);
        x += kChipIconSize;
    }
    x += kLabelPadding;
    const QRectF labelBox(x, 0, labelWidth() + 1, height());
    painter.setFont(labelFont());
    // A style given without a colour falls back to the theme's, while its font still applies.
    painter.setPen(labelStyle().color.value_or(scheme.onSurfaceVariant));
    painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
    if (m_options.type == ChipType::delete_)
        glyphs::clear(painter, QRectF(deleteMarkRect()), scheme.onSurfaceVariant);
}

void CommonChip::setHovered(bool hovered) {
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    if (hovered)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    update();
}

void CommonChip::mouseMoveEvent(QMouseEvent* event) {
    setHovered(hitRect().contains(event->position().toPoint()));
}

void CommonChip::leaveEvent(QEvent*) {
    setHovered(false);
}

void CommonChip::mousePressEvent(QMouseEvent* event) {
    // The chip takes a press only inside the hit area; others are ignored and go on to the parent,
    // as when the label of a delete chip is clicked.
    m_pressed = event->button() == Qt::LeftButton && hitRect().contains(event->position().toPoint());
    if (!m_pressed) {
        event->ignore();
        return;
    }
    update();
}

void CommonChip::mouseReleaseEvent(QMouseEvent* event) {
    // Decided before the flag is cleared, and acted on last because run may delete the chip. Both
    // ends of the click must lie in the hit area, so dragging off it cancels.
    const bool ran =
        m_pressed && event->button() == Qt::LeftButton && hitRect().contains(event->position().toPoint());
    m_pressed = false;
    update();
    if (ran)
        run();
    else
        event->ignore();
}

void CommonChip::keyPressEvent(QKeyEvent* event) {
    // A delete chip answers only to Delete and Backspace, so Space or Return on a focused one
    // cannot remove it by accident.
    const bool activates = m_options.type == ChipType::delete_
                               ? event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace
                               : event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                                     event->key() == Qt::Key_Enter;
    if (activates)
        run();
    else
        QWidget::keyPressEvent(event);
}

// The action may delete the chip (a keyword removed): it runs from a copy, and nothing touches the chip
// after.
void CommonChip::run() {
    // An empty action makes this a no-op.
    if (const auto action = m_onPressed)
        action();
}

} // namespace velyn

#include "moc_common_chip.cpp"
