#pragma once

#include "widgets/tab_bar/spring_curve.h"

#include <QRgb>

namespace velyn {

// Every size, colour, radius and timing of the sliding segmented control, in logical pixels and
// milliseconds. Nothing else in the control hard-codes a number.
struct TabBarStyle {
    static constexpr double separatorWidth = 1;  // transparent spacer between neighbouring segments
    static constexpr double minHeight = 28;      // of the strip, whatever the content
    static constexpr double segmentPadding = 20; // added to a segment's natural width, half per side
    static constexpr double thumbInflation = 1; // the thumb reaches this far past its segment, left and right
    static constexpr double thumbRadius = 8;
    static constexpr double stripRadius = 9;
    static constexpr double thumbShadowSpread = 0.5;
    static constexpr QRgb thumbShadow = 0x0A000000;

    static constexpr double fontSize = 13;
    static constexpr int highlightedWeight = 600;
    static constexpr int normalWeight = 500;
    static constexpr QRgb disabledText = 0x737A7A7A;

    static constexpr double pressedScale = 0.95;   // of the held thumb and of the selected content under it
    static constexpr double dimmedOpacity = 0.2;   // of a pressed segment that is not selected
    static constexpr double dragOutsideLimit = 50; // beyond this a press on an unselected segment lets go

    static constexpr int textStyleMs = 200;
    static constexpr int opacityMs = 470;
    static constexpr int longPressMs = 500;
    static constexpr double dragSlop = 2; // a mouse that moves this far is dragging, not tapping

    // Practically critically damped: no overshoot, 94 % of the way after 0.2 s and settled within 0.45 s.
    static constexpr Spring thumbSpring{1, 503.551, 44.8799};
    // Settled once within this share of the distance.
    static constexpr double springTolerance = 1e-3;
};

} // namespace velyn
