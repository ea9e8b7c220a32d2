/*
 * Turns traffic samples into chart points and picks the newest sample; an empty list still yields
 * the two baseline points and a default Traffic.
 */
#include "figures/figure_math.h"

namespace velyn {

QList<chart::Point> speedPoints(const QList<Traffic>& samples) {
    QList<chart::Point> points;
    points.reserve(samples.size() + 2);
    points.append({0, 0});
    points.append({1, 0});
    for (qsizetype i = 0; i < samples.size(); ++i)
        points.append({double(i + 2), double(samples.at(i).speed())});
    return points;
}

Traffic lastTraffic(const QList<Traffic>& samples) {
    return samples.isEmpty() ? Traffic{} : samples.constLast();
}

} // namespace velyn
