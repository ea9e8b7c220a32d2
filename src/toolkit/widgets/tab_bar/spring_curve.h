#pragma once

namespace velyn {

// A mass on a spring with a damper, in the units of a unit move (position 0 to 1).
struct Spring {
    double mass = 1;
    double stiffness = 100;
    double damping = 20;

    // 1 is critical damping, below 1 the motion overshoots.
    double dampingRatio() const;
};

// Position at `seconds` of a mass released at rest at 0 and pulled towards 1. A pure function of time, so the
// slide can be drawn (and checked) at any moment without stepping a simulation.
double springPosition(const Spring& spring, double seconds);

// The first time (in steps of a millisecond) from which the mass stays within `tolerance` of 1 and moves
// slower than `tolerance` per millisecond: where an animation along the spring may stop.
double springSettleSeconds(const Spring& spring, double tolerance);

} // namespace velyn
