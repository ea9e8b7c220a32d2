#pragma once

#include "models/view_state.h"

#include <QColor>

// Pure operations on colours that the screens share.

namespace velyn {

// The fixed alphas of the design. 10 % is deliberately 0x0F, not 26: it is the faint tint used for
// pressed and hovered backgrounds, and the stronger value washed them out.
namespace opacity {
inline constexpr int k0 = 0x00;
inline constexpr int k10 = 0x0F;
inline constexpr int k15 = 0x26;
inline constexpr int k38 = 0x61;
inline constexpr int k50 = 0x80;
inline constexpr int k60 = 0x99;
inline constexpr int k80 = 0xCC;
} // namespace opacity

// The colour with its red, green and blue kept and the 8-bit alpha replaced.
QColor withAlpha(QColor color, int alpha);
// The same with the alpha as a fraction, 0..1, for the tints given as percentages.
QColor withAlphaF(QColor color, qreal alpha);

inline QColor opacity0(const QColor& c) {
    return withAlpha(c, opacity::k0);
}
inline QColor opacity10(const QColor& c) {
    return withAlpha(c, opacity::k10);
}
inline QColor opacity15(const QColor& c) {
    return withAlpha(c, opacity::k15);
}
inline QColor opacity38(const QColor& c) {
    return withAlpha(c, opacity::k38);
}
inline QColor opacity50(const QColor& c) {
    return withAlpha(c, opacity::k50);
}
inline QColor opacity60(const QColor& c) {
    return withAlpha(c, opacity::k60);
}
inline QColor opacity80(const QColor& c) {
    return withAlpha(c, opacity::k80);
}

// The colour with its HSL lightness lowered by `amount` and clamped to 0..1; hue, saturation and alpha
// kept.
QColor darken(const QColor& color, double amount = 0.1);

// Linear interpolation of every channel, alpha included, from `a` (t = 0) to `b` (t = 1).
QColor lerpColor(const QColor& a, const QColor& b, double t);

// The colour moved by `fraction` towards white in a dark theme and towards black in a light one: a surface
// that stands out from its background in either.
QColor blendDarken(const QColor& color, Brightness themeBrightness, double fraction);

} // namespace velyn
