#pragma once

#include "models/record.h"

#include <QHashFunctions>
#include <QString>

namespace velyn {

// An amount of bytes as the screens show it: the number and its unit, kept apart so that a view can style
// them differently.
struct TrafficShow {
    QString value;
    // The unit name ("KB"); the short form carries a leading blank (" KB").
    QString unit;
    VELYN_RECORD(TrafficShow, VELYN_FIELD(value), VELYN_FIELD(unit))
};
VELYN_EXTERN_RECORD(TrafficShow)

inline size_t qHash(const TrafficShow& traffic, size_t seed = 0) {
    return qHashMulti(seed, traffic.value, traffic.unit);
}

// The number followed directly by its unit.
inline QString show(const TrafficShow& traffic) {
    return traffic.value + traffic.unit;
}

} // namespace velyn
