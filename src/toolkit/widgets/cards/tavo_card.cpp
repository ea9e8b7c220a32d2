#include "widgets/cards/tavo_card.h"

#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/state_layer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velyn {
namespace {

constexpr QRgb kDarkFill = 0xFF1A1F29;
constexpr QRgb kLightFill = 0xFFFAFBFD;
constexpr QRgb kLightShadowColor = 0x28302B12;
constexpr QPointF kLightShadowOffset{0, 2};
constexpr qreal kLightShadowBlur = 8;

} // namespace

TavoCard::TavoCard(QWidget* child, QMargins padding, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_onTap(std::move(onTap)) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(kShadowRoom + padding);
    box->setSpacing(0);
    box->addWidget(m_child);
    if (isTappable()) {
        setCursor(Qt::PointingHandCursor);
        // A panel that acts on a tap acts on the keyboard too.
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
    }
    applyTheme();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &TavoCard::applyTheme);
}

// The theme's text colour reaches the content through the palette, so plain child widgets read on the panel.
void TavoCard::applyTheme() {
    QPalette colors = palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colors.setColor(role, currentTheme().text);
    setPalette(colors);
    update();
}

QColor TavoCard::fillColor(const TavoTheme& theme) {
    return QColor::fromRgba(theme.isDark() ? kDarkFill : kLightFill);
}

std::optional<SoftShadow> TavoCard::shadow(const TavoTheme& theme) {
    if (theme.isDark())
        return std::nullopt;
    return SoftShadow{QColor::fromRgba(kLightShadowColor), kLightShadowOffset, kLightShadowBlur};
}

void TavoCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel(panelRect());
    const TavoTheme& theme = currentTheme();
    if (const std::optional<SoftShadow> soft = shadow(theme))
        soft->paint(painter, panel, kRadius);
    QPainterPath shape;
    shape.addRoundedRect(panel, kRadius, kRadius);
    painter.fillPath(shape, fillColor(theme));
    // A card that takes taps answers the pointer and the press like any control.
    if (isTappable())
        painter.fillPath(shape, stateLayerColor(theme.text, isHovered(*this), m_pressed));
}

void TavoCard::mousePressEvent(QMouseEvent* event) {
    m_pressed = isTappable() && event->button() == Qt::LeftButton &&
                panelRect().contains(event->position().toPoint());
    if (!m_pressed)
        event->ignore();
    update();
}

void TavoCard::keyPressEvent(QKeyEvent* event) {
    if (!isTappable() || !isActivationKey(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // The action may delete the panel; nothing touches it afterwards.
    if (const auto action = m_onTap)
        action();
}

void TavoCard::mouseReleaseEvent(QMouseEvent* event) {
    const bool tapped =
        m_pressed && event->button() == Qt::LeftButton && panelRect().contains(event->position().toPoint());
    m_pressed = false;
    update();
    if (!tapped) {
        event->ignore();
        return;
    }
    // The action may delete the panel; nothing touches it afterwards.
    if (const auto action = m_onTap)
        action();
}

} // namespace velyn

#include "moc_tavo_card.cpp"
