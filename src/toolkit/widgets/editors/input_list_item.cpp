/*
 * Measures, paints and hit-tests editor rows without needing a widget for each row. Geometry is
 * worked out from the rectangle the caller passes, so painting and tapping agree only when both
 * get the same one. A selectable row builds a plain row through item(), lets it paint the card,
 * the texts and the divider, then draws the check box into the square kept free at the end. The
 * check box's drawing is static, so the real button and the painted rows share it.
 */
#include "widgets/editors/input_list_item.h"

#include "enum/enums.h"
#include "theme/component_style.h"
#include "theme/theme_manager.h"
#include "widgets/cards/common_card.h"
#include "widgets/cards/icon_glyph.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velyn {

namespace {

// How far a corner curve reaches along each edge, as a multiple of its radius, and where its control
// points sit, as a fraction of that reach from the corner. Longer and flatter than a circular arc.
constexpr qreal kCornerReach = 1.28;
constexpr qreal kCornerControl = 0.3;

// Looked up on each call rather than kept, so a new theme's text style is picked up at the next
// measure or paint.
const TextStyle& titleStyle() {
    return currentTheme().textTheme.bodyLarge;
}

const TextStyle& subtitleStyle() {
    return currentTheme().textTheme.bodyMedium;
}

int ceilToInt(qreal value) {
    return int(std::ceil(value - 1e-6));
}

} // namespace

const InputListItemStyle& inputListItemStyle() {
    static const InputListItemStyle style;
    return style;
}

QPainterPath superellipseRect(const QRectF& rect, qreal top, qreal bottom) {
    // Half the shorter side bounds each reach, so the curves at two neighbouring corners can't
    // overlap. A radius of 24 would reach 30.72, but in a row 52 high it stops at 26.
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    const qreal t = std::min(top * kCornerReach, limit);
    const qreal b = std::min(bottom * kCornerReach, limit);
    const qreal tc = t * kCornerControl;
    const qreal bc = b * kCornerControl;
    const qreal l = rect.left(), r = rect.right(), y0 = rect.top(), y1 = rect.bottom();
    QPainterPath path;
    // Runs clockwise from the end of the top left curve. Each line ends where the next curve
    // begins; with a reach of 0 that is the corner itself, so the curve is left out.
    path.moveTo(l + t, y0);
    path.lineTo(r - t, y0);
    if (t > 0)
        path.cubicTo(r - tc, y0, r, y0 + tc, r, y0 + t);
    path.lineTo(r, y1 - b);
    if (b > 0)
        path.cubicTo(r, y1 - bc, r - bc, y1, r - b, y1);
    path.lineTo(l + b, y1);
    if (b > 0)
        path.cubicTo(l + bc, y1, l, y1 - bc, l, y1 - b);
    path.lineTo(l, y0 + t);
    if (t > 0)
        path.cubicTo(l, y0 + tc, l + tc, y0, l + t, y0);
    path.closeSubpath();
    return path;
}

// ---- CommonCheckBox
// -----------------------------------------------------------------------------------------

CommonCheckBox::CommonCheckBox(bool value, bool isCircle, QWidget* parent)
    : QAbstractButton(parent)
    , m_isCircle(isCircle) {
    // Must come before setChecked, which does nothing on a button that isn't checkable. The base
    // class then flips the state on a click and emits `toggled`.
    setCheckable(true);
    setChecked(value);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize CommonCheckBox::sizeHint() const {
    const int side = inputListItemStyle().checkBoxSize;
    return {side, side};
}

void CommonCheckBox::paint(QPainter& painter, const QRectF& box, bool value, bool isCircle,
                           const ColorScheme& scheme) {
    const InputListItemStyle& style = inputListItemStyle();
    // A box smaller than the usual mark shrinks the mark, which stays centred either way.
    const qreal side = std::min<qreal>(style.checkBoxMark, std::min(box.width(), box.height()));
    const QRectF mark(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    const qreal radius = isCircle ? side / 2 : 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (value) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.primary);
        painter.drawRoundedRect(mark, radius, radius);
        glyphs::check(painter, mark.adjusted(side * 0.15, side * 0.15, -side * 0.15, -side * 0.15),
                      scheme.onPrimary);
    } else {
        // A pen paints half its width on each side of its line. Insetting by that half keeps the
        // stroke within the mark: for a mark of 18 and a border of 2, the ring is 16 wide with
        // radius 8, and its outer edge is again 18 across.
        const qreal inset = style.checkBoxBorder / 2;
        painter.setPen(QPen(scheme.onSurfaceVariant, style.checkBoxBorder));
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = mark.adjusted(inset, inset, -inset, -inset);
        painter.drawRoundedRect(ring, radius - inset, radius - inset);
    }
    painter.restore();
}

void CommonCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), isChecked(), m_isCircle, currentTheme().scheme);
}

// ---- CommonInputListItem ----------------------------------------------------------------------------------

int CommonInputListItem::height() const {
    const InputListItemStyle& style = inputListItemStyle();
    qreal text = titleStyle().lineHeight(appliedTextScale());
    if (subtitle)
        text += style.textGap + subtitleStyle().lineHeight(appliedTextScale());
    // The taller of text and trailing square decides. A text of 44.4 beside a square of 24 gives
    // 45 + 28 = 73.
    return ceilToInt(std::max<qreal>(text, trailingSize)) + 2 * style.verticalPadding;
}

QPainterPath CommonInputListItem::outline(const QRectF& row) const {
    if (isDecorator) {
        QPainterPath path;
        path.addRect(row);
        return path;
    }
    // A middle row gets two zero radii and so a plain rectangle; a row that is both first and last
    // is rounded at all four corners.
    const qreal radius = inputListItemStyle().outerRadius;
    return superellipseRect(row, isFirst ? radius : 0, isLast ? radius : 0);
}

QRectF CommonInputListItem::trailingRect(const QRectF& row) const {
    // An empty rectangle contains no point, so a row without a trailing square can't be hit there.
    if (trailingSize <= 0)
        return {};
    const qreal x = row.right() - inputListItemStyle().horizontalPadding - trailingSize;
    return {x, row.center().y() - trailingSize / 2.0, qreal(trailingSize), qreal(trailingSize)};
}

void CommonInputListItem::paint(QPainter& painter, const QRectF& row, const ColorScheme& scheme) const {
    const InputListItemStyle& style = inputListItemStyle();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = outline(row);
    // Intersecting keeps a clip the caller has already set, and the rounded shape then also bounds
    // the texts and the divider.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillPath(shape, card_colors::background(scheme, CommonCardType::filled, isSelected));

    const QColor foreground = card_colors::foreground(scheme, CommonCardType::filled, isSelected);
    // In a row from 0 to 400 with a square of 24, the square starts at 360 and the text ends at
    // 344; starting at 16, it has a width of 328.
    const qreal right = trailingSize > 0 ? trailingRect(row).left() - style.trailingGap
                                         : row.right() - style.horizontalPadding;
    const qreal left = row.left() + style.horizontalPadding;
    // A row narrower than its paddings would otherwise give the texts a negative width.
    const qreal width = std::max<qreal>(0, right - left);
    const qreal titleHeight = titleStyle().lineHeight(appliedTextScale());
    // The gap is counted with the subtitle, so both texts are centred in the row as one block.
    const qreal subtitleHeight =
        subtitle ? style.textGap + subtitleStyle().lineHeight(appliedTextScale()) : 0;
    qreal y = row.center().y() - (titleHeight + subtitleHeight) / 2;

    // Outside texts: drawn as plain text, cut at the end when too long.
    const QFont titleFont = titleStyle().font(appliedTextScale());
    painter.setFont(titleFont);
    painter.setPen(foreground);
    painter.drawText(QRectF(left, y, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(titleFont).elidedText(title, Qt::ElideRight, width));
    if (subtitle) {
        y += titleHeight + style.textGap;
        const QFont subtitleFont = subtitleStyle().font(appliedTextScale());
        painter.setFont(subtitleFont);
        QColor light = foreground;
        // Scales the foreground's own alpha to 80 percent, so an opaque 255 becomes 204 and a
        // translucent colour stays in proportion.
        light.setAlpha(foreground.alpha() * 0xCC / 0xFF);
        painter.setPen(light);
        painter.drawText(QRectF(left, y, width, subtitleStyle().lineHeight(appliedTextScale())),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(subtitleFont).elidedText(*subtitle, Qt::ElideRight, width));
    }

    if (!isDecorator && !isLast) {
        const qreal thickness = componentStyle().divider.thickness;
        // Half a thickness above the bottom edge, so the whole stroke lies inside the row and
        // isn't halved by the clip.
        const qreal lineY = row.bottom() - thickness / 2;
        painter.setPen(QPen(scheme.outlineVariant, thickness));
        painter.drawLine(QPointF(row.left() + style.dividerIndent, lineY),
                         QPointF(row.right() - style.dividerIndent, lineY));
    }
    painter.restore();
}

// ---- CommonSelectedInputListItem --------------------------------------------------------------------------

CommonInputListItem CommonSelectedInputListItem::item() const {
    CommonInputListItem row;
    row.isDecorator = isDecorator;
    row.isFirst = isFirst;
    row.isLast = isLast;
    row.title = title;
    row.subtitle = subtitle;
    // Set even when nothing is selected: checkBoxRect() depends on it, and the texts keep their
    // width when the selection changes.
    row.trailingSize = inputListItemStyle().checkBoxSize;
    row.isSelected = isSelected;
    return row;
}

CommonSelectedInputListItem::Tap CommonSelectedInputListItem::tapAt(const QRectF& row,
                                                                    const QPointF& point) const {
    if (isDecorator)
        return Tap::none;
    // Tested before the selecting state, so the check box can start a selection while a tap
    // elsewhere would still edit. The target is the full square of 24, not just the drawn mark of
    // 18.
    if (checkBoxRect(row).contains(point))
        return Tap::select;
    return isSelecting ? Tap::select : Tap::edit;
}

void CommonSelectedInputListItem::paint(QPainter& painter, const QRectF& row,
                                        const ColorScheme& scheme) const {
    const CommonInputListItem look = item();
    look.paint(painter, row, scheme);
    // Painted after the row, whose fill would otherwise cover it.
    CommonCheckBox::paint(painter, look.trailingRect(row), isSelected, true, scheme);
}

} // namespace velyn

#include "moc_input_list_item.cpp"
