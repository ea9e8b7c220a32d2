/*
 * Colour arithmetic without shared state. darken converts to HSL, lowers the lightness and
 * converts back, while blendDarken picks white or black and leaves the mixing to lerpColor.
 */
#include "theme/color_ext.h"

#include <algorithm>
#include <cmath>

namespace velyn {

namespace {

struct Hsl {
    double hue;        // degrees, 0..360
    double saturation; // 0..1
    double lightness;  // 0..1
};

// In doubles rather than through QColor's HSL, whose 16-bit channels can land one step off after the
// round trip.
Hsl toHsl(const QColor& c) {
    const double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    const double lightness = (max + min) / 2;
    double hue = 0;
    // Greys have no hue and keep 0. Otherwise the largest channel picks the third of the colour
    // wheel; the exact comparisons hold because max is a copy of one of the channels.
    if (delta > 0) {
        if (max == r)
            hue = 60 * std::fmod((g - b) / delta, 6);
        else if (max == g)
            hue = 60 * ((b - r) / delta + 2);
        else
            hue = 60 * ((r - g) / delta + 4);
    }
    // fmod keeps the sign of its dividend, so reds leaning towards blue come out negative: (255,
    // 0, 128) gives about -30, stored as 330.
    if (hue < 0)
        hue += 360;
    // Black and white would divide by zero here, so they get saturation 0.
    const double saturation =
        lightness == 0 || lightness == 1 ? 0 : delta / (1 - std::abs(2 * lightness - 1));
    return {hue, std::clamp(saturation, 0.0, 1.0), lightness};
}

QColor fromHsl(const Hsl& hsl, int alpha) {
    const double chroma = (1 - std::abs(2 * hsl.lightness - 1)) * hsl.saturation;
    const double sector = hsl.hue / 60;
    const double second = chroma * (1 - std::abs(std::fmod(sector, 2) - 1));
    // Added to each channel to bring the result to the wanted lightness.
    const double match = hsl.lightness - chroma / 2;
    double r = 0, g = 0, b = 0;
    if (sector < 1)
        r = chroma, g = second;
    else if (sector < 2)
        r = second, g = chroma;
    else if (sector < 3)
        g = chroma, b = second;
    else if (sector < 4)
        g = second, b = chroma;
    else if (sector < 5)
        r = second, b = chroma;
    else
        r = chroma, b = second;
    const auto channel = [match](double v) {
        return std::clamp(int(std::lround((v + match) * 255)), 0, 255);
    };
    return QColor(channel(r), channel(g), channel(b), alpha);
}

} // namespace

QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

QColor withAlphaF(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QColor darken(const QColor& color, double amount) {
    Hsl hsl = toHsl(color);
    // Pure red has lightness 0.5; lowered by 0.1 to 0.4 it comes back as (204, 0, 0).
    hsl.lightness = std::clamp(hsl.lightness - amount, 0.0, 1.0);
    return fromHsl(hsl, color.alpha());
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
    const auto mix = [t](int from, int to) {
        // A t outside 0..1 extrapolates before the clamp: from 100 to 200 at t = 2 gives 300, cut
        // to 255.
        return std::clamp(int(std::lround(from + (to - from) * t)), 0, 255);
    };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

QColor blendDarken(const QColor& color, Brightness themeBrightness, double fraction) {
    // Both targets are opaque, so a translucent colour gains alpha as well: 128 at fraction 0.2
    // becomes 153.
    const QColor target = themeBrightness == Brightness::dark ? QColor(Qt::white) : QColor(Qt::black);
    return lerpColor(color, target, fraction);
}

} // namespace velyn
