/*
 * Shows a star whose turn and point count are driven by two endless animations. Each animation
 * feeds a setter that stores the value and asks for a repaint, and paintEvent builds the star
 * afresh from the two stored numbers, so painting never advances the motion. The constructor only
 * prepares the animations: showEvent starts or resumes them together, and hideEvent pauses them
 * together, which keeps their place. A theme change needs just a repaint, because the colour is
 * read while painting.
 */
#include "widgets/cards/common_circle_loading.h"

#include "theme/theme_manager.h"
#include "widgets/empty/star_border.h"
#include "widgets/ui_clock.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velyn {
namespace {

constexpr int kTurnMillis = 3000;
// One way of the points' swing; the animation runs there and back.
constexpr int kSwellMillis = 1000;
constexpr qreal kFewestPoints = 3.0;
constexpr qreal kMostPoints = 9.0;
constexpr int kPreferredSize = 40;
// turnableStar copies this shape and replaces `points` on each call; the ratios hold for every
// frame.
constexpr StarShape kStar{.points = kFewestPoints,
                          .innerRadiusRatio = 0.8,
                          .pointRounding = 0.5,
                          .valleyRounding = 0.1,
                          .squash = 0.5};

QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The last argument is the segment's end: a spline easing curve has to finish at (1, 1).
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// The star fitted to its box, shrunk where needed so that it stays inside the box at any turn.
QPainterPath turnableStar(qreal points, const QRectF& box) {
    StarShape shape = kStar;
    shape.points = points;
    QPainterPath star = starBorderPath(shape, box);
    const QPointF centre = box.center();
    // The elements include the control points of curves. A curve stays within the hull of its
    // control points, so the largest distance found bounds the whole outline.
    qreal farthest = 0;
    for (int i = 0; i < star.elementCount(); ++i)
        farthest = std::max(farthest,
                            std::hypot(star.elementAt(i).x - centre.x(), star.elementAt(i).y - centre.y()));
    const qreal room = std::min(box.width(), box.height()) / 2;
    if (farthest > room) {
        // In a 40 by 40 box the room is 20, so a star reaching 25 from the centre is scaled by
        // 0.8. A star that already fits is never enlarged.
        const qreal scale = room / farthest;
        star = QTransform()
                   .translate(centre.x(), centre.y())
                   .scale(scale, scale)
                   .translate(-centre.x(), -centre.y())
                   .map(star);
    }
    return star;
}

} // namespace

CommonCircleLoading::CommonCircleLoading(QWidget* parent)
    : QWidget(parent)
    , m_turnAnimation(new QVariantAnimation(this))
    , m_pointsAnimation(new QVariantAnimation(this))
    , m_pointCount(kFewestPoints) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_turnAnimation->setStartValue(0.0);
    // A full turn looks the same as none, so the jump from 1 back to 0 between loops does not
    // show.
    m_turnAnimation->setEndValue(1.0);
    m_turnAnimation->setDuration(kTurnMillis);
    m_turnAnimation->setLoopCount(-1);
    connect(m_turnAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setTurn(value.toReal()); });

    // There and back in one loop: the phase runs 0 to 2, and the eased swing is mirrored in its second half.
    m_pointsAnimation->setStartValue(0.0);
    m_pointsAnimation->setEndValue(2.0);
    m_pointsAnimation->setDuration(2 * kSwellMillis);
    m_pointsAnimation->setLoopCount(-1);
    connect(m_pointsAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        static const QEasingCurve curve = easeInOut();
        const qreal phase = value.toReal();
        // At phase 1.5 the mirrored progress is 0.5, where this symmetric curve gives 0.5, so the
        // count becomes 3 + 6 * 0.5 = 6.
        const qreal swing = curve.valueForProgress(phase <= 1 ? phase : 2 - phase);
        setPointCount(kFewestPoints + (kMostPoints - kFewestPoints) * swing);
    });

    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

bool CommonCircleLoading::isAnimating() const {
    // One animation can speak for both, since showEvent and hideEvent treat the two alike.
    return m_turnAnimation->state() == QAbstractAnimation::Running;
}

QSize CommonCircleLoading::sizeHint() const {
    return {kPreferredSize, kPreferredSize};
}

void CommonCircleLoading::setPointCount(qreal count) {
    if (count == m_pointCount)
        return;
    m_pointCount = count;
    update();
}

void CommonCircleLoading::setTurn(qreal turn) {
    if (turn == m_turn)
        return;
    m_turn = turn;
    update();
}

void CommonCircleLoading::showEvent(QShowEvent*) {
    // With motion off nothing starts, and the star is painted at the turn and count it last held,
    // at first 0 and 3 points.
    if (!motion::enabled())
        return;
    for (QVariantAnimation* animation : {m_turnAnimation, m_pointsAnimation}) {
        // Resuming continues from the paused position. An animation that is already running is
        // left alone.
        if (animation->state() == QAbstractAnimation::Paused)
            animation->resume();
        else if (animation->state() == QAbstractAnimation::Stopped)
            animation->start();
    }
}

void CommonCircleLoading::hideEvent(QHideEvent*) {
    for (QVariantAnimation* animation : {m_turnAnimation, m_pointsAnimation}) {
        // Qt warns when a stopped animation is paused, which would happen here if motion was off
        // when the widget was shown.
        if (animation->state() == QAbstractAnimation::Running)
            animation->pause();
    }
}

void CommonCircleLoading::paintEvent(QPaintEvent*) {
    // The largest centred square: a 100 by 41 widget gets a side of 41 at x 29.5. `side` is a
    // qreal, so halves are kept.
    const qreal side = std::min(width(), height());
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The painter rotates about its origin, so the box's centre is moved there first and back
    // afterwards; otherwise the star would swing around the widget's corner.
    painter.translate(box.center());
    painter.rotate(m_turn * 360);
    painter.translate(-box.center());
    painter.fillPath(turnableStar(m_pointCount, box), currentTheme().scheme.primary);
}

} // namespace velyn

#include "moc_common_circle_loading.cpp"
