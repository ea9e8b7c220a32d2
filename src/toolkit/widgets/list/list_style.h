#pragma once

#include <QMargins>

// The sizes of list rows, radios and the options dialog, in one place. Logical pixels.

namespace velyn {

struct ListItemStyle {
    static constexpr QMargins padding{16, 0, 24, 0};
    static constexpr int horizontalTitleGap = 16;
    static constexpr int minVerticalPadding = 12;
    static constexpr int oneLineHeight = 56;
    static constexpr int twoLineHeight = 72;
    static constexpr int trailingGap = 16;
    static constexpr int hoverAlpha = 20;
    static constexpr int pressedAlpha = 31;
};

struct RadioStyle {
    // Compact, the touch target shrunk to the mark.
    static constexpr int size = 32;
    static constexpr qreal ring = 20;
    static constexpr qreal dot = 10;
    static constexpr qreal stroke = 2;
};

struct ListViewStyle {
    static constexpr int endSpace = 16;
    static constexpr qreal dividerThickness = 0.7;
    static constexpr int dividerHeight = 1;
};

struct OptionsDialogStyle {
    static constexpr QMargins contentPadding{8, 16, 8, 16};
    static constexpr QMargins rowPadding{12, 0, 16, 0};
    static constexpr int titleGap = 8;
    static constexpr int minVerticalPadding = 12;
};

} // namespace velyn
