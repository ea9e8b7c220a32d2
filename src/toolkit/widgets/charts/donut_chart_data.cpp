/*
 * Gives a donut slice its text form and its hash.
 */
#include "widgets/charts/donut_chart_data.h"

#include <QHashFunctions>
#include <QLocale>

#include <cmath>

namespace velyn {

namespace {
// Shortest round-trip digits, with ".0" on whole numbers ("2.0", "0.5", "1e+21").
QString formatWeight(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Infinity and NaN get no ".0". A slice built from 1 weighs 2 and reads "2.0".
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}
} // namespace

QString DonutChartData::toString() const {
    return QStringLiteral("DonutChartData{_value: ") + formatWeight(m_value) + QLatin1Char('}');
}

// Hashes the same two fields that operator== compares, so equal slices get equal hashes.
size_t qHash(const DonutChartData& data, size_t seed) {
    return qHashMulti(seed, data.value(), data.color().rgba64());
}

} // namespace velyn
