#include "logs/list_glyphs.h"

#include "l10n/app_localizations.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"

#include <QPainter>
#include <QPainterPath>

namespace velyn {

namespace list_glyphs {

namespace {

QPen strokeOf(const QRectF& box, const QColor& color) {
    QPen pen(color, box.width() / 12.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPointF at(const QRectF& box, qreal x, qreal y) {
    return {box.left() + box.width() * x / 24.0, box.top() + box.height() * y / 24.0};
}

// Every glyph is an outline in one round-capped stroke; the painter's state is kept for the caller.
class Stroke {
public:
    Stroke(QPainter& painter, const QRectF& box, const QColor& color)
        : m_painter(painter) {
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setPen(strokeOf(box, color));
        m_painter.setBrush(Qt::NoBrush);
    }
    ~Stroke() { m_painter.restore(); }
    Stroke(const Stroke&) = delete;
    Stroke& operator=(const Stroke&) = delete;

private:
    QPainter& m_painter;
};

} // namespace

void block(QPainter& painter, const QRectF& box, const QColor& color) {
    const Stroke stroke(painter, box, color);
    const qreal r = box.width() * 8.5 / 24.0;
    painter.drawEllipse(box.center(), r, r);
    painter.drawLine(at(box, 6, 6), at(box, 18, 18));
}

void verticalAlignTop(QPainter& painter, const QRectF& box, const QColor& color) {
    const Stroke stroke(painter, box, color);
    painter.drawLine(at(box, 5, 4), at(box, 19, 4));
    painter.drawLine(at(box, 12, 20), at(box, 12, 8));
    painter.drawLine(at(box, 7, 13), at(box, 12, 8));
    painter.drawLine(at(box, 17, 13), at(box, 12, 8));
}

void saveAs(QPainter& painter, const QRectF& box, const QColor& color) {
    const Stroke stroke(painter, box, color);
    QPainterPath tray;
    tray.moveTo(at(box, 4, 14));
    tray.lineTo(at(box, 4, 20));
    tray.lineTo(at(box, 20, 20));
    tray.lineTo(at(box, 20, 14));
    painter.drawPath(tray);
    painter.drawLine(at(box, 12, 3), at(box, 12, 15));
    painter.drawLine(at(box, 7, 10), at(box, 12, 15));
    painter.drawLine(at(box, 17, 10), at(box, 12, 15));
}

void clearAll(QPainter& painter, const QRectF& box, const QColor& color) {
    const Stroke stroke(painter, box, color);
    painter.drawLine(at(box, 3, 7), at(box, 15, 7));
    painter.drawLine(at(box, 5, 12), at(box, 17, 12));
    painter.drawLine(at(box, 7, 17), at(box, 19, 17));
    painter.drawLine(at(box, 17, 4), at(box, 21, 8));
    painter.drawLine(at(box, 21, 4), at(box, 17, 8));
}

} // namespace list_glyphs

FollowButton::FollowButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_switch(kSwitch, this) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSize, kSize);
    m_switch.setValue(1.0);
    connect(&m_switch, &motion::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
    updateAccessibleName();
}

// The button shows only a sign: its name says what a press does now (setting it tells a screen reader).
void FollowButton::updateAccessibleName() {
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
    painter.translate(disc.center());
    painter.rotate((0.8 + 0.2 * t) * 360.0);
    painter.scale(t, t);
    painter.setOpacity(0.6 + 0.4 * t);
    const QRectF box(-12, -12, 24, 24);
    const QColor color = theme.scheme.onPrimaryContainer;
    if (m_following)
        list_glyphs::block(painter, box, color);
    else
        list_glyphs::verticalAlignTop(painter, box, color);
}

} // namespace velyn

#include "moc_list_glyphs.cpp"
