#pragma once

#include <QtGlobal>

namespace velyn {

// The latency the user sees for a measured one. Raw measurements vary widely between test addresses and
// routes, so every screen shows this bounded figure instead: 150·d/(d + 350) rounded half away from zero,
// kept within 1..150. Zero (untested, testing, no answer) and failures (negative) pass through unchanged.
qint64 displayDelayMs(qint64 delay);

} // namespace velyn
