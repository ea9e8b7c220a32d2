#pragma once

namespace velyn {

// Every size, share and timing of the line and donut charts, in logical pixels and milliseconds.
struct ChartStyle {
    // Line chart
    static constexpr double lineWidth = 2;
    static constexpr double lineHeightShare = 0.7; // the line keeps to the top 70 %; the fill shows below
    static constexpr double fillOverhang = 4;      // the fill reaches this far below the bottom edge
    static constexpr int fillTopAlpha = 97;        // 38 % of the line colour at the top of the fill
    static constexpr int fillBottomAlpha = 15;     // 10 % at its foot

    // Donut chart
    static constexpr double ringWidth = 10;     // grows and shrinks with the text scale at half its rate
    static constexpr double gapAllowance = 1.2; // gaps are the round caps' angle plus 20 %
    static constexpr double logFloor = 0.1;     // values below this count as nothing on the log scale
    static constexpr int donutDurationMs = 300;
};

} // namespace velyn
