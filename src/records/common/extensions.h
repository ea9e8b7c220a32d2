#pragma once

#include "common/text_scale.h"
#include "models/traffic_show.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Small operations on texts, numbers and date-times that the whole program shares.

namespace velyn {

// ---- Texts ----------------------------------------------------------------------------------------------

// The text trimmed when it is not blank; otherwise the first fallback that is not blank, trimmed; otherwise
// the empty text.
QString takeFirstValid(const std::optional<QString>& text, const QList<std::optional<QString>>& fallbacks);

// MD5 of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
QString toMd5(const QString& text);

// Whether the text starts with "http://", "https://" or "ftp://" (case-sensitive).
bool isUrl(const QString& text);

// ---- Numbers --------------------------------------------------------------------------------------------

// A size that grows and shrinks with the text scale, at half its rate.
double ap(double value, double textScale = currentTextScaleFactor());

// Like `ap`, but only ever shrinks: a large text scale leaves the size as it is.
double mAp(double value, double textScale = currentTextScaleFactor());

// A byte amount in the largest unit up to TB that keeps it at least 1, with one decimal ("1.5", "KB").
TrafficShow traffic(double bytes);

// The same rounded to a whole number, with a blank before the unit ("2", " KB").
TrafficShow shortTraffic(double bytes);

// One decimal, then without trailing zeros or point: 1.0 gives "1", 12.5 "12.5", 1023.96 "1024".
QString fixed(double value);

// ---- Date-times -----------------------------------------------------------------------------------------

// "yyyy-MM-dd HH:mm:ss" in the date-time's own time zone.
QString showFull(const QDateTime& moment);

// "yyyy-MM-dd" in the date-time's own time zone.
QString show(const QDateTime& moment);

// Whether the moment lies before the program clock's present.
bool isBeforeNow(const QDateTime& moment);

// How long ago a moment was, in the one unit that the screens name ("3 hours ago"). Every unit counts whole
// units toward zero; a month is 30 days and a year 365.
struct AgeText {
    enum class Unit { justNow, minutes, hours, days, months, years };
    Unit unit = Unit::justNow;
    // Always 0 for `justNow`.
    qint64 count = 0;
    friend bool operator==(const AgeText&, const AgeText&) = default;
};

// Less than a minute, and any moment in the future, is `justNow`.
AgeText ageSince(const QDateTime& moment, const QDateTime& now);
AgeText ageSince(const QDateTime& moment);

} // namespace velyn
