/*
 * Draws a chevron whose angle is worked out at each paint from a controller's value. Changing the
 * flag only starts the controller, and its value changes schedule the repaints. A theme change
 * schedules one too, because the pen colour is read while painting.
 */
#include "widgets/motion/expand_icon.h"

#include "theme/theme_manager.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"

#include <QPainter>
#include <QPainterPath>

namespace velyn::motion {

namespace {
constexpr qreal kHalfTurn = 0.5;
// The chevron within the 24-unit icon grid: a "v" 12 wide and 6 high around the centre, stroke 2.
constexpr qreal kChevronHalfWidth = 6.0;
// Points at -3 and 3 put the middle of the shape on the origin, so it turns in place.
constexpr qreal kChevronHalfHeight = 3.0;
constexpr qreal kStroke = 2.0;
} // namespace

CommonExpandIcon::CommonExpandIcon(bool expand, QWidget* parent)
    : QWidget(parent)
    , m_turn(new AnimationController(duration, this))
    , m_expand(expand) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Sets the end state directly, so no run starts.
    m_turn->setValue(expand ? 1.0 : 0.0);
    connect(m_turn, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

void CommonExpandIcon::setExpand(bool expand) {
    if (expand == m_expand)
        return;
    m_expand = expand;
    // Turned back at 0.25 on the way up, the chevron needs 50 of its 200 ms.
    if (expand)
        m_turn->forward();
    else
        m_turn->reverse();
}

qreal CommonExpandIcon::turns() const {
    // The controller is linear; the easing is added here, and a value of 1 gives 0.5 turns, or 180
    // degrees.
    return kHalfTurn * curves::fastOutSlowIn.at(m_turn->value());
}

bool CommonExpandIcon::isTurning() const {
    return m_turn->isAnimating();
}

QSize CommonExpandIcon::sizeHint() const {
    return {size, size};
}

void CommonExpandIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side decides: 48 by 36 gives 1.5, so the stroke of 2 is drawn 3 wide.
    const qreal scale = qMin(width(), height()) / static_cast<qreal>(size);
    painter.translate(QRectF(rect()).center());
    painter.scale(scale, scale);
    painter.rotate(turns() * 360.0);
    QPainterPath chevron;
    chevron.moveTo(-kChevronHalfWidth, -kChevronHalfHeight);
    chevron.lineTo(0.0, kChevronHalfHeight);
    chevron.lineTo(kChevronHalfWidth, -kChevronHalfHeight);
    QPen pen(currentTheme().text, kStroke);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawPath(chevron);
}

} // namespace velyn::motion

#include "moc_expand_icon.cpp"
