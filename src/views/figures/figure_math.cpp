#include "views/figures/figure_math.h"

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

QString countryCodeToEmoji(const QString& countryCode) {
    const QString code = countryCode.toUpper();
    if (code.size() != 2)
        return countryCode;
    QString flag;
    for (const QChar c : code) {
        // Letters only: anything else has no regional indicator and is kept as it is.
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return countryCode;
        const char32_t indicator = 0x1F1E6 + (c.unicode() - u'A');
        flag += QString::fromUcs4(&indicator, 1);
    }
    return flag;
}

} // namespace velyn
