/*
 * Turns a pair of up and down amounts into display text by passing each through a formatter and
 * joining the results with arrows, per-second suffixes or a line break.
 */
#include "models/traffic.h"

#include "common/extensions.h"

namespace velyn {


QString Traffic::speedText() const {
    return QStringLiteral("↑ ") + show(traffic(double(up))) + QStringLiteral("/s   ↓ ") +
           show(traffic(double(down))) + QStringLiteral("/s");
}

QString Traffic::trayTitle() const {
    return show(shortTraffic(double(up))) + QStringLiteral("/s \n ") +
           show(shortTraffic(double(down))) + QStringLiteral("/s");
}

QString Traffic::desc() const {
    return show(traffic(double(up))) + QStringLiteral(" ↑ ") + show(traffic(double(down))) +
           QStringLiteral(" ↓");
}

} // namespace velyn
