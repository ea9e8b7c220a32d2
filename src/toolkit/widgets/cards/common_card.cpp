/*
 * Paints a rounded panel around a child widget and runs one action from a left click or from
 * Space, Return or Enter. Event handlers change a copy of the interaction flags and pass it to
 * setInteraction, which repaints only on a difference; paintEvent then derives the colours afresh
 * from the theme, the type, the selection and those flags. Whether an action is set decides the
 * focus policy, the cursor and whether hover and press count, so each change of action goes
 * through applyPressable. Text colour takes another path, through the palette in applyColors,
 * which runs at construction, on selection and on a theme change.
 */
#include "widgets/cards/common_card.h"

#include "common/view_constants.h"
#include "theme/color_ext.h"
#include "theme/theme_manager.h"
#include "widgets/motion/entrance.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velyn {
namespace {

constexpr qreal kDefaultRadius = 14;
constexpr qreal kCardBorderWidth = 1;
// Alpha values out of 255: 204 is 80 % and 153 is 60 %.
constexpr int kSelectedFilledAlpha = 204;
constexpr int kActiveBorderAlphaSelected = 204;
constexpr int kActiveBorderAlpha = 153;

} // namespace

namespace card_colors {

QColor background(const ColorScheme& scheme, CommonCardType type, bool selected) {
    if (selected) {
        return type == CommonCardType::filled ? withAlpha(scheme.secondaryContainer, kSelectedFilledAlpha)
                                              : scheme.secondaryContainer;
    }
    return type == CommonCardType::filled ? scheme.surfaceContainerHigh : scheme.surfaceContainerLow;
}

// The type is left unnamed because both looks share the same content colours.
QColor foreground(const ColorScheme& scheme, CommonCardType, bool selected) {
    return selected ? scheme.onSecondaryContainer : scheme.onSurfaceVariant;
}

// The checks run in order of precedence: a filled card has no outline in any state, interaction
// overrides the resting colour, and selection then picks between the two resting colours.
std::optional<QColor> border(const ColorScheme& scheme, CommonCardType type, bool selected,
                             Interaction interaction) {
    if (type == CommonCardType::filled)
        return std::nullopt;
    if (interaction.any())
        return withAlpha(scheme.primary, selected ? kActiveBorderAlphaSelected : kActiveBorderAlpha);
    return selected ? scheme.primary : scheme.surfaceContainerHighest;
}

} // namespace card_colors

CommonCard::CommonCard(QWidget* child, Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_child(child) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_options.info) {
        QMarginsF padding = baseInfoEdgeInsets();
        padding.setBottom(0);
        m_header = new InfoHeader(*m_options.info, {}, padding, this);
        column->addWidget(m_header);
    }
    // The layout makes the child a child widget of the card, which gives the card its ownership.
    // The stretch of 1 hands spare height to the child rather than to the header.
    column->addWidget(m_child, 1);
    applyPressable();
    applyColors();
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, &CommonCard::applyColors);
}

qreal CommonCard::radius() const {
    return m_options.radius.value_or(kDefaultRadius);
}

void CommonCard::setSelected(bool selected) {
    if (selected == m_options.selected)
        return;
    m_options.selected = selected;
    applyColors();
}

void CommonCard::setOnPressed(std::function<void()> onPressed) {
    m_options.onPressed = std::move(onPressed);
    applyPressable();
}

void CommonCard::applyPressable() {
    if (isPressable()) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    } else {
        setFocusPolicy(Qt::NoFocus);
        unsetCursor();
        // Changing the focus policy does not take away focus already held, so the flags are
        // cleared by hand or the outline would stay highlighted. A press under way is dropped too,
        // and its release is then ignored.
        setInteraction({});
    }
}

QColor CommonCard::backgroundColor() const {
    return card_colors::background(currentTheme().scheme, m_options.type, m_options.selected);
}

QColor CommonCard::foregroundColor() const {
    return card_colors::foreground(currentTheme().scheme, m_options.type, m_options.selected);
}

std::optional<QColor> CommonCard::borderColor() const {
    return card_colors::border(currentTheme().scheme, m_options.type, m_options.selected, m_interaction);
}

// The content colour reaches the child through the palette, so plain child widgets follow the selection.
void CommonCard::applyColors() {
    // Starting from the current palette keeps the roles not set below.
    QPalette colors = palette();
    const QColor foreground = foregroundColor();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colors.setColor(role, foreground);
    setPalette(colors);
    // The panel and outline colours are not in the palette, so they need their own repaint.
    update();
}

void CommonCard::setInteraction(card_colors::Interaction interaction) {
    if (interaction == m_interaction)
        return;
    m_interaction = interaction;
    update();
}

// The action may replace it or delete the card: it runs from a copy, and nothing touches the card after.
void CommonCard::press() {
    if (const auto action = m_options.onPressed)
        action();
}

void CommonCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::optional<QColor> border = borderColor();
    // The outline is drawn on the pixel grid inside the card's edge.
    const qreal inset = border ? kCardBorderWidth / 2 : 0;
    // With an outline the inset is 0.5 and a radius of 14 becomes 13.5 along the middle of the
    // line, so the line's outer edge still follows the card's own edge at radius 14. Without an
    // outline the fill reaches the edge itself.
    const QRectF panel = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(panel, radius() - inset, radius() - inset);
    painter.fillPath(shape, backgroundColor());
    if (border)
        painter.strokePath(shape, QPen(*border, kCardBorderWidth));
}

void CommonCard::enterEvent(QEnterEvent*) {
    if (!isPressable())
        return;
    auto next = m_interaction;
    next.hovered = true;
    setInteraction(next);
}

// Only the hover flag goes, so a focused card keeps its active outline after the pointer leaves.
// No check for an action is needed, as clearing a flag that is not set changes nothing.
void CommonCard::leaveEvent(QEvent*) {
    auto next = m_interaction;
    next.hovered = false;
    setInteraction(next);
}

void CommonCard::focusInEvent(QFocusEvent*) {
    auto next = m_interaction;
    next.focused = true;
    setInteraction(next);
}

void CommonCard::focusOutEvent(QFocusEvent*) {
    auto next = m_interaction;
    next.focused = false;
    setInteraction(next);
}

void CommonCard::mousePressEvent(QMouseEvent* event) {
    if (!isPressable() || event->button() != Qt::LeftButton) {
        // An ignored press goes on to the parent widget, so a card without an action does not
        // swallow clicks meant for what holds it.
        event->ignore();
        return;
    }
    auto next = m_interaction;
    next.pressed = true;
    setInteraction(next);
}

void CommonCard::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_interaction.pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    auto next = m_interaction;
    next.pressed = false;
    // The flag is cleared before the action runs, because the action may delete the card. A
    // release outside the card clears it as well but runs nothing, which lets the user cancel by
    // dragging away.
    setInteraction(next);
    if (rect().contains(event->position().toPoint()))
        press();
}

void CommonCard::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isPressable()) {
            // Keys act at once on key down and never set the pressed flag.
            press();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

QWidget* withEntrance(CommonCard* card) {
    if (!card->animateEntrance())
        return card;
    return new motion::FadeScaleEnterBox(card);
}

} // namespace velyn

#include "moc_common_card.cpp"
