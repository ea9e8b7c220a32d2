#include "theme/color_ext.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

TEST(ColorExt, OpacitiesReplaceOnlyTheAlphaWithTheDesignsValues) {
    const QColor base = argb(0xFF336699);
    struct Case {
        QColor (*op)(const QColor&);
        int alpha;
    };
    const Case cases[] = {{opacity0, 0x00},  {opacity10, 0x0F}, {opacity15, 0x26}, {opacity38, 0x61},
                          {opacity50, 0x80}, {opacity60, 0x99}, {opacity80, 0xCC}};
    for (const Case& c : cases) {
        const QColor out = c.op(base);
        EXPECT_EQ(out.alpha(), c.alpha);
        EXPECT_EQ(out.rgb(), base.rgb()) << "red, green and blue kept";
    }
}

TEST(ColorExt, DarkenLowersHslLightnessAndClampsAtTheEnds) {
    // The warning colour of the log: the orange accent darkened by 0.1.
    EXPECT_EQ(darken(argb(0xFFFFAB40), 0.1).rgba(), 0xFFFF950Du);
    // Lightness 0.05 (a near-black grey) cannot go below 0.
    EXPECT_EQ(darken(argb(0xFF0D0D0D), 0.1).rgba(), 0xFF000000u);
    // A negative amount lightens, up to white and no further.
    EXPECT_EQ(darken(argb(0xFFF0F0F0), -0.5).rgba(), 0xFFFFFFFFu);
    // The alpha rides along.
    EXPECT_EQ(darken(argb(0x80FFAB40), 0.1).alpha(), 0x80);
    // Grey has no hue: it stays grey.
    const QColor grey = darken(argb(0xFF808080), 0.2);
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    EXPECT_EQ(grey.red(), 77);
}

TEST(ColorExt, BlendDarkenMovesTowardsWhiteInTheDarkThemeAndBlackInTheLight) {
    const QColor c = argb(0xFF274777);
    for (const Brightness b : {Brightness::dark, Brightness::light})
        EXPECT_EQ(blendDarken(c, b, 0).rgba(), c.rgba());
    EXPECT_EQ(blendDarken(c, Brightness::dark, 1).rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(blendDarken(c, Brightness::light, 1).rgba(), 0xFF000000u);
    // 0x27 + (0xFF - 0x27) * 0.3 = 103.8 → 104; 0x47 + (0xFF - 0x47) * 0.3 = 126.2 → 126.
    const QColor lighter = blendDarken(c, Brightness::dark, 0.3);
    EXPECT_EQ(lighter.red(), 104);
    EXPECT_EQ(lighter.green(), 126);
    const QColor darker = blendDarken(c, Brightness::light, 0.3);
    EXPECT_EQ(darker.red(), 27); // 39 * 0.7 = 27.3
    // A translucent colour moves towards the opaque target's alpha too.
    EXPECT_EQ(blendDarken(argb(0x00FFFFFF), Brightness::light, 0.5).alpha(), 128);
}

} // namespace
} // namespace velyn
