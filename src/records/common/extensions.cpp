/*
 * Stateless helpers that turn raw values into what the screens show. Byte amounts pass through one
 * scaling loop before each traffic function rounds them in its own way, and ages are computed from
 * a present that is either passed in or read from the program clock.
 */
#include "common/extensions.h"

#include "common/clock.h"
#include "enum/enums.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>

namespace velyn {

QString takeFirstValid(const std::optional<QString>& text, const QList<std::optional<QString>>& fallbacks) {
    if (text) {
        QString trimmed = text->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    for (const auto& fallback : fallbacks) {
        if (!fallback)
            continue;
        QString trimmed = fallback->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

QString toMd5(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool isUrl(const QString& text) {
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://")) ||
           text.startsWith(QLatin1String("ftp://"));
}

// Half the distance from 1 is applied: a text scale of 1.4 gives the factor 1.2, and 0.8 gives
// 0.9.
double ap(double value, double textScale) {
    return value * ((textScale - 1) * 0.5 + 1);
}

double mAp(double value, double textScale) {
    return value * std::min(1.0, (textScale - 1) * 0.5 + 1);
}

namespace {
struct ScaledAmount {
    double amount;
    TrafficUnit unit;
};

ScaledAmount scaleBytes(double bytes) {
    // Caps the index at the last enumerator, so the cast below stays in range; the enumerators
    // must ascend in steps of 1024.
    constexpr int maxDivisions = static_cast<int>(enumCount<TrafficUnit>()) - 1;
    int divisions = 0;
    // Scaling comes before rounding, so 1048535 bytes stop at 1023.96 KB and show as "1024" KB,
    // not "1" MB. Negative amounts and NaN are never divided.
    while (bytes >= 1024 && divisions < maxDivisions) {
        bytes /= 1024;
        ++divisions;
    }
    return {bytes, static_cast<TrafficUnit>(divisions)};
}
} // namespace

TrafficShow traffic(double bytes) {
    const auto [amount, unit] = scaleBytes(bytes);
    return {fixed(amount), enumQName(unit)};
}

TrafficShow shortTraffic(double bytes) {
    const auto [amount, unit] = scaleBytes(bytes);
    // Halves round away from zero, as a reader expects of "2 KB" for 1.5 KB.
    return {QString::number(std::round(amount), 'f', 0), QLatin1Char(' ') + enumQName(unit)};
}

QString fixed(double value) {
    QString text = QString::number(value, 'f', 1);
    if (!text.contains(QLatin1Char('.')))
        return text; // "nan", "inf"
    // The point checked for above ends this loop, so "100.0" becomes "100" and keeps its
    // whole-number zeros.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString showFull(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString show(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy-MM-dd"));
}

bool isBeforeNow(const QDateTime& moment) {
    // Compares instants, so the time zone plays no part; a moment equal to the present is not
    // before it.
    return moment.toMSecsSinceEpoch() < Clock::instance().nowMillis();
}

AgeText ageSince(const QDateTime& moment, const QDateTime& now) {
    constexpr qint64 minute = 60'000;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;
    // Integer division truncates toward zero, so a moment in the future ends up below a minute.
    const qint64 age = now.toMSecsSinceEpoch() - moment.toMSecsSinceEpoch();
    // The largest unit is tried first, so 364 days give 12 months and 365 give 1 year.
    const qint64 days = age / day;
    if (days >= 365)
        return {AgeText::Unit::years, days / 365};
    if (days >= 30)
        return {AgeText::Unit::months, days / 30};
    if (days >= 1)
        return {AgeText::Unit::days, days};
    if (age / hour >= 1)
        return {AgeText::Unit::hours, age / hour};
    if (age / minute >= 1)
        return {AgeText::Unit::minutes, age / minute};
    return {};
}

AgeText ageSince(const QDateTime& moment) {
    return ageSince(moment, Clock::instance().nowUtc());
}

} // namespace velyn
