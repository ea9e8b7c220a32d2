/*
 * Holds one process-wide scale factor in an atomic, seeded from the platform's factor on first
 * use. Relaxed order is enough here, as the number stands alone and guards no other data.
 */
#include "common/text_scale.h"

#include <atomic>

namespace velyn {

namespace {
std::atomic<double>& currentFactor() {
    static std::atomic<double> factor{defaultTextScaleFactor()};
    return factor;
}
} // namespace

double platformTextScaleFactor() {
    return 1.0;
}

double defaultTextScaleFactor() {
    static const double factor = platformTextScaleFactor();
    return factor;
}

double currentTextScaleFactor() {
    return currentFactor().load(std::memory_order_relaxed);
}

void setCurrentTextScaleFactor(double factor) {
    currentFactor().store(factor, std::memory_order_relaxed);
}

} // namespace velyn
