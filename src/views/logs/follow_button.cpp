/*
 * Paints the button's disc and sign by hand and animates the change of sign. setFollowing stores
 * the new state, renames the button and restarts a run of m_switch from 0 to 1; the controller's
 * value changes ask for repaints, and paintEvent works out the sign's size, opacity and angle from
 * that value. A click does not change the state here: the owner listens to clicked and calls
 * setFollowing.
 */
#include "logs/follow_button.h"

#include "l10n/app_localizations.h"
#include "theme/svg_icon.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"

#include <QPainter>

namespace velyn {

FollowButton::FollowButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_switch(kSwitch, this) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSize, kSize);
    // At 1 the sign stands at full size and opacity; at 0 it would be scaled away until the first
    // change.
    m_switch.setValue(1.0);
    connect(&m_switch, &motion::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
    updateAccessibleName();
}

// The button shows only a sign: its name says what a press does now (setting it tells a screen reader).
void FollowButton::updateAccessibleName() {
    // The state is captured by value, so this has to run again after each change of m_following.
    setAccessibleNameFollowingLanguage(this, [following = m_following] {
        return following ? appLocalizations().stopFollowingNewLines() : appLocalizations().followNewLines();
    });
}

void FollowButton::setFollowing(bool following) {
    if (following == m_following)
        return;
    m_following = following;
    updateAccessibleName();
    m_switch.setValue(0.0);
    m_switch.forward();
    update();
}

void FollowButton::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(Qt::NoPen);
    QColor fill = theme.scheme.primaryContainer;
    if (isDown())
        fill = fill.darker(110);
    painter.setBrush(fill);
    painter.drawRoundedRect(disc, 16, 16);

    // The new sign scales up from 0, fades in from 0.6 and turns from 0.8 to 1 turn.
    const qreal t = m_switch.value();
    // The origin moves to the middle first, so the sign turns and grows about its own centre. At t
    // = 0.5 it is turned 324 degrees, half size, at opacity 0.8.
    painter.translate(disc.center());
    painter.rotate((0.8 + 0.2 * t) * 360.0);
    painter.scale(t, t);
    painter.setOpacity(0.6 + 0.4 * t);
    drawIcon(painter, m_following ? &TavoIcons::block : &TavoIcons::alignTop, QRectF(-12, -12, 24, 24),
             theme.scheme.onPrimaryContainer);
}

} // namespace velyn

#include "moc_follow_button.cpp"
