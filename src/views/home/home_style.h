#pragma once

#include "theme/tavo_theme.h"

#include <QColor>

#include <chrono>

// The home shell's sizes, colours and timings in one place; the bars and their items read them from here.

namespace velyn::home {

// Which of the three tabs: the order is the order of the views in the page area and of the items in the bars.
enum class HomeTab { dashboard = 0, invitation = 1, settings = 2 };
inline constexpr int kHomeTabCount = 3;

struct HomeShellStyle {
    // At this width and wider the shell shows the side bar, below it the bottom bar.
    int sideBarMinWidth = 500;

    int sideBarWidth = 64;
    int sideBarItemWidth = 48;
    int sideBarItemHeight = 54;
    int sideBarItemSpacing = 8;
    int sideBarTopPadding = 16;
    int appIconSize = 32;
    qreal appIconRadius = 8;
    int appIconBottomGap = 20;
    int sideBarIconSize = 20;
    qreal sideBarLabelSize = 9;
    qreal sideBarIndicatorRadius = 12;

    int bottomBarHeight = 56;
    int bottomBarIconSize = 22;
    qreal bottomBarLabelSize = 10;

    int iconLabelGap = 4;
    qreal hairline = 1.0;

    std::chrono::milliseconds iconAnimation{560};
    std::chrono::milliseconds colourAnimation{220};
    std::chrono::milliseconds indicatorFade{180};
    std::chrono::milliseconds ripple{300};

    static QColor barBackground(const TavoTheme& theme) {
        return QColor::fromRgba(theme.isDark() ? 0xFF1A1F29 : 0xFFFAFBFD);
    }
    static QColor selectedFill(const TavoTheme& theme) { return theme.selectedTint; }
    static QColor accent(const TavoTheme& theme) { return theme.seed; }
    static QColor idle(const TavoTheme& theme) {
        return QColor::fromRgba(theme.isDark() ? 0xFF667085 : 0xFF98A2B3);
    }
    static QColor itemColour(const TavoTheme& theme, bool selected) {
        return selected ? accent(theme) : idle(theme);
    }
    static QColor hairlineColour(const TavoTheme& theme) { return theme.scheme.outlineVariant; }
};

const HomeShellStyle& homeShellStyle();

} // namespace velyn::home
