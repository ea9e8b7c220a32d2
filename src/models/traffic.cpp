#include "models/traffic.h"

#include "enum/enums.h"

#include <cmath>

namespace velyn {

namespace detail {

namespace {
struct Scaled {
    double amount;
    TrafficUnit unit;
};

Scaled scale(double bytes) {
    int divisions = 0;
    while (bytes >= 1024 && divisions < 4) {
        bytes /= 1024;
        ++divisions;
    }
    return {bytes, static_cast<TrafficUnit>(divisions)};
}
} // namespace

QString trafficText(double bytes) {
    const auto [amount, unit] = scale(bytes);
    QString value = QString::number(amount, 'f', 1);
    while (value.endsWith(QLatin1Char('0')))
        value.chop(1);
    if (value.endsWith(QLatin1Char('.')))
        value.chop(1);
    return value + enumQName(unit);
}

QString shortTrafficText(double bytes) {
    const auto [amount, unit] = scale(bytes);
    return QString::number(std::round(amount), 'f', 0) + QLatin1Char(' ') + enumQName(unit);
}

} // namespace detail

QString Traffic::speedText() const {
    return QStringLiteral("↑ ") + detail::trafficText(double(up)) + QStringLiteral("/s   ↓ ") +
           detail::trafficText(double(down)) + QStringLiteral("/s");
}

QString Traffic::trayTitle() const {
    return detail::shortTrafficText(double(up)) + QStringLiteral("/s \n ") +
           detail::shortTrafficText(double(down)) + QStringLiteral("/s");
}

QString Traffic::desc() const {
    return detail::trafficText(double(up)) + QStringLiteral(" ↑ ") + detail::trafficText(double(down)) +
           QStringLiteral(" ↓");
}

} // namespace velyn
