#pragma once

#include <QColor>
#include <QMargins>

#include <chrono>

// The sizes, colours and timings of the page scaffold, in one place. Logical pixels.

namespace velyn {

struct ScaffoldStyle {
    static constexpr int barHeight = 56;
    // The start of the title: after the leading slot when there is one.
    static constexpr int leadingWidth = 56;
    static constexpr int titleSpacing = 16;
    static constexpr int iconButtonSize = 40;
    // Where the title starts in every bar: after the leading button centred in its slot, or after the spacing
    // alone when the bar has no leading button.
    static constexpr int titleStartWithLeading = leadingWidth + titleSpacing;
    static constexpr int titleStartWithoutLeading = titleSpacing;
    static constexpr int iconSize = 24;

    // Between two actions, and after the last one.
    static constexpr int actionGap = 4;
    static constexpr int actionEndGap = 8;

    // The keyword chips under the bar.
    static constexpr QMargins keywordMargin{16, 16, 16, 16};
    static constexpr int keywordSpacing = 8;

    static constexpr QMargins fabMargin{16, 16, 16, 16};

    // The search bar's own look.
    static constexpr QRgb searchBarDark = 0xFF212121;
    static constexpr QRgb searchBarLight = 0xFFFFFFFF;
    static constexpr QRgb searchIcons = 0xFF9E9E9E;

    // One sweep of the indeterminate loading line.
    static constexpr std::chrono::milliseconds loadingCycle{1800};
    static constexpr int loadingTrackAlpha = 61; // primary at 24 %

    static constexpr int hoverAlpha = 20;
    static constexpr int pressedAlpha = 31;
};

} // namespace velyn
