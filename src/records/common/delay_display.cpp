#include "common/delay_display.h"

#include <algorithm>
#include <cmath>

namespace velyn {

qint64 displayDelayMs(qint64 delay) {
    if (delay <= 0)
        return delay;
    const double d = static_cast<double>(delay);
    // std::round rounds halves away from zero.
    const auto shown = static_cast<qint64>(std::round(150.0 * d / (d + 350.0)));
    return std::clamp<qint64>(shown, 1, 150);
}

} // namespace velyn
