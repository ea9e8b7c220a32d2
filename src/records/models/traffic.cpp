#include "models/traffic.h"

#include "common/extensions.h"
#include "models/traffic_show.h"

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

// The codecs and text forms of the records declared in traffic.h and traffic_show.h, compiled once here.
VELYN_INSTANTIATE_RECORD(Traffic)
VELYN_INSTANTIATE_RECORD(TrafficShow)

} // namespace velyn
