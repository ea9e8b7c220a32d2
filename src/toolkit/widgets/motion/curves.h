#pragma once

#include <QEasingCurve>
#include <QPointF>
#include <QtGlobal>

#include <array>

namespace velyn::motion {

// An easing curve as the design states it: a cubic Bézier from (0, 0) to (1, 1) through two control points.
// Every curve the toolkit animates with is one of those below, so a look is tuned in one place.
struct CubicCurve {
    const char* name;
    QPointF first;
    QPointF second;

    QEasingCurve easing() const;
    // The curve's value at `progress` (0..1); each curve is built once (per thread) and kept.
    qreal at(qreal progress) const;
};

namespace curves {
inline constexpr CubicCurve easeOut{"easeOut", {0.0, 0.0}, {0.58, 1.0}};
inline constexpr CubicCurve easeOutCubic{"easeOutCubic", {0.215, 0.61}, {0.355, 1.0}};
inline constexpr CubicCurve easeInOut{"easeInOut", {0.42, 0.0}, {0.58, 1.0}};
inline constexpr CubicCurve fastOutSlowIn{"fastOutSlowIn", {0.4, 0.0}, {0.2, 1.0}};
inline constexpr CubicCurve linearOutSlowIn{"linearOutSlowIn", {0.0, 0.0}, {0.2, 1.0}};
// The back curves overshoot: their values leave 0..1 on the way.
inline constexpr CubicCurve easeOutBack{"easeOutBack", {0.175, 0.885}, {0.32, 1.275}};
inline constexpr CubicCurve easeInBack{"easeInBack", {0.6, -0.28}, {0.735, 0.045}};
inline constexpr CubicCurve ease{"ease", {0.25, 0.1}, {0.25, 1.0}};
inline constexpr CubicCurve standardDecelerate{"standardDecelerate", {0.0, 0.0}, {0.0, 1.0}};

inline constexpr std::array all{easeOut,     easeOutCubic, easeInOut, fastOutSlowIn,     linearOutSlowIn,
                                easeOutBack, easeInBack,   ease,      standardDecelerate};
} // namespace curves

// The part of `progress` that falls between `begin` and `end`, as 0..1: 0 before, 1 after, linear between.
qreal interval(qreal begin, qreal end, qreal progress);

// Linear interpolation from `from` to `to`.
inline qreal lerp(qreal from, qreal to, qreal t) {
    return from + (to - from) * t;
}

} // namespace velyn::motion
