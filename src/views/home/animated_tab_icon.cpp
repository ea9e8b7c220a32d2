/*
 * Draws a tab's icon from two independent animations, one for its pose and one for the blend
 * between two colours. A step of either asks for a repaint, and paintEvent works out pose and
 * colour afresh from the current values. Selecting the tab restarts the pose, while a new colour
 * starts a blend from the one on screen.
 */
#include "home/animated_tab_icon.h"

#include "home/home_style.h"
#include "theme/svg_icon.h"
#include "widgets/motion/curves.h"
#include "widgets/ui_clock.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace velyn::home {

namespace {

QColor mix(const QColor& from, const QColor& to, qreal t) {
    return QColor::fromRgbF(
        float(motion::lerp(from.redF(), to.redF(), t)), float(motion::lerp(from.greenF(), to.greenF(), t)),
        float(motion::lerp(from.blueF(), to.blueF(), t)), float(motion::lerp(from.alphaF(), to.alphaF(), t)));
}

} // namespace

// Runs from 0 at t = 0 past 1 and back in shrinking swings: t = 0.2 gives 1 + 0.25 = 1.25, and t =
// 1 ends at about 1.001.
qreal elasticOut(qreal t) {
    constexpr qreal period = 0.4;
    return std::pow(2.0, -10.0 * t) * std::sin((t - period / 4) * 2 * std::numbers::pi / period) + 1;
}

TabIconPose tabIconPose(TabAnimStyle style, qreal v) {
    constexpr qreal pi = std::numbers::pi;
    switch (style) {
    // The factor (1 - v) brings the swing to rest upright: v = 0.5 gives -0.16 radians at scale
    // 1.14, v = 1 gives no turn at scale 1.
    case TabAnimStyle::roofShake:
        // A swing about the base: the pivot sits 85 % of the way from the centre down to the bottom edge.
        return {std::sin(3 * pi * v) * (1 - v) * 0.32, 1 + 0.14 * std::sin(pi * v), {0.5, 0.5 + 0.5 * 0.85}};
    // The scale starts at 0.86 and settles near 1.04, so the icon rests slightly larger than its
    // nominal size.
    case TabAnimStyle::sliderPing:
        return {0.1 * std::sin(pi * v), 0.86 + 0.18 * elasticOut(v), {0.5, 0.5}};
    }
    return {};
}

AnimatedTabIcon::AnimatedTabIcon(IconBuilder icon, std::optional<TabAnimStyle> style, int size, bool selected,
                                 QColor colour, QWidget* parent)
    : QWidget(parent)
    , m_icon(std::move(icon))
    , m_style(style)
    , m_size(size)
    , m_selected(selected)
    , m_fromColour(colour)
    , m_toColour(colour)
    , m_value(homeShellStyle().iconAnimation, this)
    , m_colour(homeShellStyle().colourAnimation, this) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    // The blend counts as finished from the start; setting it ahead of the connections below keeps
    // shownColourChanged quiet.
    m_colour.setValue(1.0);
    connect(&m_value, &motion::AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_colour, &motion::AnimationController::valueChanged, this, [this] {
        update();
        emit shownColourChanged();
    });
    // An icon that starts selected greets its tab once it has been drawn.
    if (selected)
        UiTimer::singleShot(std::chrono::milliseconds(0), this, [this] { play(); });
}

void AnimatedTabIcon::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    if (selected)
        play();
}

void AnimatedTabIcon::setColour(QColor colour) {
    if (colour == m_toColour)
        return;
    // Taken before the target and the value change, so that a new colour arriving in mid-blend
    // continues from what is visible without a jump.
    m_fromColour = shownColour();
    m_toColour = colour;
    m_colour.setValue(0.0);
    m_colour.forward();
}

QColor AnimatedTabIcon::shownColour() const {
    return mix(m_fromColour, m_toColour, motion::curves::easeOut.at(m_colour.value()));
}

QSize AnimatedTabIcon::sizeHint() const {
    const int side = m_size + 2 * marginFor(m_size);
    return {side, side};
}

void AnimatedTabIcon::play() {
    m_value.setValue(0.0);
    m_value.forward();
}

void AnimatedTabIcon::paintEvent(QPaintEvent*) {
    const TabIconPose pose = m_style ? tabIconPose(*m_style, m_value.value()) : TabIconPose{};
    const QPixmap pixmap = renderIcon(m_icon(shownColour(), qreal(m_size)), devicePixelRatioF());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal margin = marginFor(m_size);
    // Painter transforms apply to the drawing in reverse order: the pivot moves to the origin, the
    // icon is scaled and turned there, then it goes back and in by the margin.
    painter.translate(margin, margin);
    const QPointF pivot(pose.pivot.x() * m_size, pose.pivot.y() * m_size);
    painter.translate(pivot);
    painter.rotate(qRadiansToDegrees(pose.angle));
    painter.scale(pose.scale, pose.scale);
    painter.translate(-pivot);
    painter.drawPixmap(QRectF(0, 0, m_size, m_size), pixmap, pixmap.rect());
}

} // namespace velyn::home

#include "moc_animated_tab_icon.cpp"
