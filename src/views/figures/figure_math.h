#pragma once

#include "models/traffic.h"
#include "widgets/charts/chart_math.h"

#include <QList>
#include <QString>

namespace velyn {

// The speed chart's points (`_getPoints`): (0, 0) and (1, 0) as a baseline, then (i + 2, up + down) for
// the sample at position i, oldest first.
QList<chart::Point> speedPoints(const QList<Traffic>& samples);

// The newest sample, or one of 0 up and 0 down before the first (`_getLastTraffic`).
Traffic lastTraffic(const QList<Traffic>& samples);

} // namespace velyn
