/*
 * Paints an icon, a value and a unit on one line without child widgets. The setters store their
 * input and ask for a repaint; paintEvent then reserves room for the icon and the unit first and
 * elides the value into what is left. The styles also decide the height the size hints report, so
 * setStyle tells the layout about a change too.
 */
#include "figures/figure_line.h"

#include "theme/svg_icon.h"
#include "theme/theme_manager.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace velyn {

namespace {

constexpr qreal kIconGap = 4;

} // namespace

FigureLine::FigureLine(UnitPlace place, qreal unitGap, QWidget* parent)
    : QWidget(parent)
    , m_place(place)
    , m_unitGap(unitGap) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Mouse events pass to the widget beneath, so a press on the figure still reaches a card that
    // acts on it, such as MemoryInfo.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FigureLine::setIcon(std::optional<IconSvg> icon) {
    if (icon == m_icon)
        return;
    m_icon = std::move(icon);
    // The pixmap belongs to the old icon; a null one makes the next paint render again.
    m_iconPixmap = {};
    update();
}

void FigureLine::setTexts(const QString& value, const QString& unit) {
    if (value == m_value && unit == m_unit)
        return;
    m_value = value;
    m_unit = unit;
    update();
}

void FigureLine::setStyle(const TextStyle& value, const TextStyle& unit) {
    m_valueStyle = value;
    m_unitStyle = unit;
    updateGeometry();
    update();
}

qreal FigureLine::lineHeight() const {
    const qreal scale = ThemeManager::instance().textScale();
    qreal height = std::max(m_valueStyle.lineHeight(scale), m_unitStyle.lineHeight(scale));
    if (m_icon)
        height = std::max(height, m_icon->size);
    return height;
}

QSize FigureLine::sizeHint() const {
    return {120, int(std::ceil(lineHeight()))};
}

// A minimum width of 0 lets a layout squeeze the line, and the value is then elided instead of
// widening the card.
QSize FigureLine::minimumSizeHint() const {
    return {0, int(std::ceil(lineHeight()))};
}

void FigureLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal scale = ThemeManager::instance().textScale();
    const QColor fallback = palette().color(QPalette::WindowText);
    QRectF room = rect();

    if (m_icon) {
        const qreal ratio = devicePixelRatioF();
        // The ratio changes when the window moves to a screen of another scale, and the old pixmap
        // would look blurred there.
        if (m_iconPixmap.isNull() || m_iconRatio != ratio) {
            m_iconPixmap = renderIcon(*m_icon, ratio);
            m_iconRatio = ratio;
        }
        const qreal size = m_icon->size;
        painter.drawPixmap(QRectF(room.left(), room.center().y() - size / 2, size, size), m_iconPixmap,
                           QRectF(m_iconPixmap.rect()));
        room.setLeft(room.left() + size + kIconGap);
    }

    const QFont unitFont = m_unitStyle.font(scale);
    const QFont valueFont = m_valueStyle.font(scale);
    const qreal unitWidth = m_unit.isEmpty() ? 0 : QFontMetricsF(unitFont).horizontalAdvance(m_unit);
    const qreal gap = m_unit.isEmpty() ? 0 : m_unitGap;
    const QFontMetricsF valueMetrics(valueFont);
    // With a width of 120, a 14 wide icon and its gap of 4 leave 102; a unit 20 wide with a gap of
    // 4 leaves 78 for the value. If the value is 50 wide, the unit starts at 18 + 50 + 4 = 72
    // after it, or at 120 - 20 = 100 at the end.
    const qreal valueRoom = std::max<qreal>(0, room.width() - unitWidth - gap);
    const QString shown = valueMetrics.elidedText(m_value, Qt::ElideRight, valueRoom);
    // Measured on the elided text, so the unit follows what is really drawn.
    const qreal valueWidth = valueMetrics.horizontalAdvance(shown);

    painter.setFont(valueFont);
    painter.setPen(m_valueStyle.color.value_or(fallback));
    painter.drawText(QRectF(room.left(), room.top(), valueRoom, room.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

    if (m_unit.isEmpty())
        return;
    const qreal unitLeft =
        m_place == UnitPlace::end ? room.right() - unitWidth : room.left() + valueWidth + gap;
    painter.setFont(unitFont);
    painter.setPen(m_unitStyle.color.value_or(fallback));
    painter.drawText(QRectF(unitLeft, room.top(), unitWidth + 1, room.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_unit);
}

} // namespace velyn

#include "moc_figure_line.cpp"
