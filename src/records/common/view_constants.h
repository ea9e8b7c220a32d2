#pragma once

#include <QMarginsF>

namespace velyn {

// Height of the program's own window header.
inline constexpr double kHeaderHeight = 28.0;

// A Gaussian blur; the screens turn it into their own effect.
struct BlurDescription {
    double sigmaX = 0;
    double sigmaY = 0;
    // Pixels beyond the edge mirror those inside, so that the blurred edge does not darken.
    bool mirroredEdges = false;
    friend bool operator==(const BlurDescription&, const BlurDescription&) = default;
};

// The blur behind overlays.
inline constexpr BlurDescription commonFilter{5, 5, true};

// The inner margin of the information cards: 16, shrunk with a small text scale. Fixed at its first use.
QMarginsF baseInfoEdgeInsets();

} // namespace velyn
