/*
 * Evaluates the motion of a damped spring from its closed-form solution and searches that motion
 * for the moment it comes to rest. `springPosition` picks one of three formulas by the
 * discriminant, and `springSettleSeconds` samples it every millisecond. Mass and stiffness must be
 * positive, since the code divides by them or takes their root.
 */
#include "widgets/tab_bar/spring_curve.h"

#include <cmath>

namespace velyn {

double Spring::dampingRatio() const {
    return damping / (2 * std::sqrt(mass * stiffness));
}

double springPosition(const Spring& spring, double t) {
    if (t <= 0)
        return 0;
    // Displacement from the rest position 1: starts at -1 with no velocity.
    constexpr double y0 = -1;
    constexpr double v0 = 0;
    const double m = spring.mass;
    const double c = spring.damping;
    const double k = spring.stiffness;
    const double discriminant = c * c - 4 * m * k;
    double y = 0;
    // Springs tuned to critical damping land a rounding error either side of it, where the over-damped
    // formula divides by almost nothing; treat them as critical.
    if (std::abs(discriminant) <= 1e-5 * 4 * m * k) {
        // For mass 1, stiffness 503.551 and damping 44.8799 the discriminant is about 0.0014,
        // within the limit of about 0.02, so this branch runs with r near -22.44.
        const double r = -c / (2 * m);
        const double c2 = v0 - r * y0;
        y = (y0 + c2 * t) * std::exp(r * t);
    } else if (discriminant > 0) {
        const double root = std::sqrt(discriminant);
        const double r1 = (-c - root) / (2 * m);
        const double r2 = (-c + root) / (2 * m);
        const double c2 = (v0 - r1 * y0) / (r2 - r1);
        const double c1 = y0 - c2;
        y = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
    } else {
        const double w = std::sqrt(-discriminant) / (2 * m);
        const double r = -c / (2 * m);
        const double c2 = (v0 - r * y0) / w;
        y = std::exp(r * t) * (y0 * std::cos(w * t) + c2 * std::sin(w * t));
    }
    return 1 + y;
}

double springSettleSeconds(const Spring& spring, double tolerance) {
    constexpr double step = 0.001;
    constexpr double limit = 10;
    double previous = springPosition(spring, 0);
    double settledSince = -1;
    // The scan goes on to the limit even after the mass seems settled, because a later swing out
    // of tolerance resets the start; never settling gives 10.
    for (double t = step; t < limit; t += step) {
        const double position = springPosition(spring, t);
        const bool still = std::abs(1 - position) < tolerance && std::abs(position - previous) < tolerance;
        if (still && settledSince < 0)
            settledSince = t;
        else if (!still)
            settledSince = -1;
        previous = position;
    }
    return settledSince < 0 ? limit : settledSince;
}

} // namespace velyn
