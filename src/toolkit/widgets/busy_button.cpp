/*
 * Draws a one-colour button and puts a spinner in place of its label or leading icon while it is
 * busy. The setters here store a value and ask for a repaint; the font size and the icon also
 * change the width sizeHint works out, so they call updateGeometry as well. setBusy switches the
 * turn whose value paintEvent hands to the spinner. Painting goes from the face to the hover tint
 * to the content, the last two sharing one label colour chosen by the kind.
 */
#include "widgets/busy_button.h"

#include "theme/color_ext.h"
#include "theme/theme_manager.h"
#include "theme/typography.h"
#include "widgets/state_layer.h"

#include <QPainter>
#include <QPainterPath>

namespace velyn {

namespace {

constexpr qreal kLeadIconSize = 18;
constexpr qreal kIconGap = 8;
constexpr qreal kSpinnerSize = 20;

} // namespace

BusyButton::BusyButton(Kind kind, QColor color, int height, QWidget* parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_color(color)
    , m_height(height)
    , m_turn(new SpinnerTurn(this)) {
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the pointer enters or leaves, which the state layer needs
    // since no enter or leave handler is written here.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BusyButton::setColor(QColor color) {
    m_color = color;
    update();
}

void BusyButton::setRadius(qreal radius) {
    m_radius = radius;
    update();
}

void BusyButton::setFontSize(qreal size) {
    m_fontSize = size;
    updateGeometry();
    update();
}

void BusyButton::setLeadingIcon(IconPainter icon) {
    m_icon = std::move(icon);
    updateGeometry();
    update();
}

void BusyButton::setBorderAlpha(qreal alpha) {
    m_borderAlpha = alpha;
    update();
}

void BusyButton::setFaint(bool faint) {
    if (m_faint == faint)
        return;
    m_faint = faint;
    update();
}

void BusyButton::setBusy(bool busy) {
    // A repeated call with the same value returns here, so it neither restarts the turn nor
    // touches the enabled state.
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (m_disabledWhileBusy)
        setEnabled(!busy);
    m_turn->setActive(busy);
    update();
}

QFont BusyButton::labelFont() const {
    TextStyle style;
    style.size = m_fontSize;
    style.weight = 600;
    return style.font(ThemeManager::instance().textScale());
}

QSize BusyButton::sizeHint() const {
    if (m_preferredWidth > 0)
        return {m_preferredWidth, m_height};
    const QFontMetrics metrics(labelFont());
    // A label 80 wide asks for 120, or 144 with an icon.
    return {metrics.horizontalAdvance(text()) + 40 + (m_icon ? 24 : 0), m_height};
}

void BusyButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A button disabled by its own busy state stays at full opacity, so the spinner is not dimmed.
    if (!isEnabled() && !m_busy)
        painter.setOpacity(m_disabledOpacity);
    // Half a pixel in on each side, a 1-pixel pen centred on this edge covers whole pixels and
    // stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor label = m_color;
    QPainterPath face;
    face.addRoundedRect(box, m_radius, m_radius);
    switch (m_kind) {
    case Kind::filled:
        painter.setPen(Qt::NoPen);
        painter.setBrush(isEnabled() ? m_color : withAlphaF(m_color, m_disabledFillAlpha));
        painter.drawPath(face);
        label = Qt::white;
        break;
    case Kind::outlined:
        painter.setPen(QPen(withAlphaF(m_color, m_faint ? 0.3 : m_borderAlpha), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(face);
        if (m_faint)
            label = withAlphaF(m_color, 0.5);
        break;
    case Kind::text:
        break;
    }
    // Hover and press tint the face in the label's colour, whatever the kind.
    if (!m_busy)
        paintStateLayer(painter, face, label, *this);

    // Only the spinner is drawn in this mode, and the early return keeps the label from showing
    // through it.
    if (m_busy && m_busyPlace == BusyPlace::label) {
        const QRectF spinner(box.center().x() - kSpinnerSize / 2, box.center().y() - kSpinnerSize / 2,
                             kSpinnerSize, kSpinnerSize);
        paintSpinnerArc(painter, spinner, label, 2, m_turn->value(), m_spinnerLook);
        return;
    }
    painter.setFont(labelFont());
    painter.setPen(label);
    const bool spinnerLeads = m_busy && m_busyPlace == BusyPlace::leading;
    if (!spinnerLeads && !m_icon) {
        painter.drawText(box, Qt::AlignCenter, text());
        return;
    }
    // The icon (or the spinner in its place) and the label centred together as one group.
    const qreal textWidth = QFontMetricsF(painter.font()).horizontalAdvance(text());
    // With the centre at 100 and a label 60 wide, the group is 18 + 8 + 60 = 86, so it starts at
    // 57 and the label at 83.
    const qreal left = box.center().x() - (kLeadIconSize + kIconGap + textWidth) / 2;
    const QRectF iconBox(left, box.center().y() - kLeadIconSize / 2, kLeadIconSize, kLeadIconSize);
    if (spinnerLeads)
        paintSpinnerArc(painter, iconBox.adjusted(1, 1, -1, -1), label, 2, m_turn->value(), m_spinnerLook);
    else
        m_icon(painter, iconBox, label);
    // The 2 extra pixels keep a rounded text width from clipping the last letter.
    painter.drawText(QRectF(left + kLeadIconSize + kIconGap, box.top(), textWidth + 2, box.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace velyn

#include "moc_busy_button.cpp"
