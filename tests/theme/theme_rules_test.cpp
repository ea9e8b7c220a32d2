/*
 * Checks the pure rules behind the theme without a manager or widgets: limiting the text scale,
 * capping the top inset and choosing the brightness. Each is a plain function fed from a small
 * table or loop, so a new edge case is one more row.
 */
#include "theme/theme_manager.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

TEST(ThemeRules, TextScaleTakesTheSettingOrThePlatformAndStaysWithinBounds) {
    struct Case {
        bool enable;
        double scale;
        double platform;
        double expected;
    };
    // The source is chosen first and limited to 0.8 through 1.4 afterwards. With enable off, {2.0,
    // 1.15} ignores the 2.0 and gives 1.15, while a platform value of 3.0 is still cut to 1.4. The
    // bounds themselves pass unchanged.
    const Case cases[] = {
        {true, 2.0, 1.0, 1.4}, {true, 0.5, 1.0, 0.8},  {false, 2.0, 1.15, 1.15}, {true, 1.4, 1.0, 1.4},
        {true, 0.8, 1.0, 0.8}, {false, 1.0, 0.5, 0.8}, {false, 1.0, 3.0, 1.4},   {true, 1.1, 0.9, 1.1},
    };
    for (const Case& c : cases) {
        TextScale setting;
        setting.enable = c.enable;
        setting.scale = c.scale;
        EXPECT_DOUBLE_EQ(resolveTextScale(setting, c.platform), c.expected)
            << "enable " << c.enable << " scale " << c.scale << " platform " << c.platform;
    }
}

TEST(ThemeRules, OnlyATopInsetAboveThreeTenthsOfTheViewIsCapped) {
    struct Case {
        double top;
        double viewHeight;
        double expected;
    };
    // An inset over the limit becomes a flat 20, not the limit itself: for a view of 600 the limit
    // is 180, so 500 gives 20 rather than 180.
    const Case cases[] = {
        {300, 1000, 300}, // exactly 0.3: unchanged
        {301, 1000, 20},  // one pixel more
        {28, 800, 28},    {0, 800, 0}, {500, 600, 20},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(adjustedTopPadding(c.top, c.viewHeight), c.expected)
            << c.top << " in " << c.viewHeight;
}

TEST(ThemeRules, TheSystemModeFollowsThePlatformAndTheOthersIgnoreIt) {
    // Both platform values are tried, so a fixed mode that leaked the platform's brightness would
    // fail in one of the two rounds.
    for (const Brightness platform : {Brightness::light, Brightness::dark}) {
        EXPECT_EQ(resolveBrightness(ThemeMode::system, platform), platform);
        EXPECT_EQ(resolveBrightness(ThemeMode::dark, platform), Brightness::dark);
        EXPECT_EQ(resolveBrightness(ThemeMode::light, platform), Brightness::light);
    }
    EXPECT_EQ(ThemeProps().themeMode, ThemeMode::dark) << "the dark theme is the default";
}

} // namespace
} // namespace velyn
