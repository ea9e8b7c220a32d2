/*
 * Paints a round, icon-only button and supplies labels and glyph drawings for bars. Hover is
 * tracked from the enter and leave events while the pressed state comes from QAbstractButton; a
 * paint combines both with the current colour and hands that colour to the glyph function.
 */
#include "widgets/scaffold/app_bar_button.h"

#include "l10n/app_localizations.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/scaffold/scaffold_style.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace velyn {

AppBarButton::AppBarButton(IconGlyph glyph, QWidget* parent)
    : QAbstractButton(parent)
    , m_glyph(std::move(glyph)) {
    setCursor(Qt::PointingHandCursor);
    // Tab can land on the button, while a mouse click does not move the focus onto it.
    setFocusPolicy(Qt::TabFocus);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

void AppBarButton::setLabel(std::function<QString()> label) {
    m_label = std::move(label);
    // The lambda reads `m_label` when it is called, and an empty function gives an empty name,
    // where calling it would throw std::bad_function_call.
    setAccessibleNameFollowingLanguage(this, [this] { return m_label ? m_label() : QString(); });
}

void AppBarButton::setIconColor(std::optional<QColor> color) {
    m_color = color;
    update();
}

QColor AppBarButton::iconColor() const {
    // Looked up at each call, so a button without its own colour takes the new theme's on the
    // repaint that `changed` triggers.
    return m_color.value_or(currentTheme().text);
}

QSize AppBarButton::sizeHint() const {
    return {ScaffoldStyle::iconButtonSize, ScaffoldStyle::iconButtonSize};
}

void AppBarButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AppBarButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AppBarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = iconColor();
    if (isDown() || m_hovered) {
        QColor tint = color;
        // Pressed wins, since a mouse press normally happens while hovered too.
        tint.setAlpha(isDown() ? ScaffoldStyle::pressedAlpha : ScaffoldStyle::hoverAlpha);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(QRectF(rect()));
    }
    const qreal size = ScaffoldStyle::iconSize;
    const QRectF box(QRectF(rect()).center() - QPointF(size / 2, size / 2), QSizeF(size, size));
    if (m_glyph)
        m_glyph(painter, box, color);
}

namespace bar_labels {

QString back() {
    return appLocalizations().back();
}

QString close() {
    return appLocalizations().close();
}

QString clearSearch() {
    return appLocalizations().clearSearch();
}

} // namespace bar_labels

namespace bar_glyphs {

namespace {
QPen strokeFor(const QRectF& box, const QColor& color) {
    // The width is 2 units of the 24-unit grid: a box 24 wide gives a stroke of 2, one 36 wide a
    // stroke of 3.
    return QPen(color, box.width() / 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}
} // namespace

void back(QPainter& painter, const QRectF& box, const QColor& color) {
    // An arrow to the start on the 24-unit grid: the shaft from 19 to 5, the head reaching 7 units back.
    const qreal unit = box.width() / 24;
    const QPointF origin = box.topLeft();
    const auto at = [&](qreal x, qreal y) { return origin + QPointF(x * unit, y * unit); };
    QPainterPath path;
    path.moveTo(at(19, 12));
    path.lineTo(at(5, 12));
    // The head is a separate stroke through the tip, so the tip gets a round join.
    path.moveTo(at(12, 5));
    path.lineTo(at(5, 12));
    path.lineTo(at(12, 19));
    painter.save();
    painter.setPen(strokeFor(box, color));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void close(QPainter& painter, const QRectF& box, const QColor& color) {
    glyphs::clear(painter, box, color);
}

void search(QPainter& painter, const QRectF& box, const QColor& color) {
    // The stroke set's magnifier: a ring of radius 7 about (11, 11) and the handle towards the corner.
    const qreal unit = box.width() / 24;
    const QPointF origin = box.topLeft();
    painter.save();
    painter.setPen(strokeFor(box, color));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(origin + QPointF(11 * unit, 11 * unit), 7 * unit, 7 * unit);
    // The handle starts 5.65 units from the centre on each axis, about 7.99 along the diagonal.
    // That is the outer edge of the ring's stroke (radius 7 plus half of 2), so the two meet
    // without a gap.
    painter.drawLine(origin + QPointF(16.65 * unit, 16.65 * unit), origin + QPointF(21 * unit, 21 * unit));
    painter.restore();
}

} // namespace bar_glyphs

} // namespace velyn

#include "moc_app_bar_button.cpp"
