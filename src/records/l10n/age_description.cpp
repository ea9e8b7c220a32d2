/*
 * Turns the time between two moments into a phrase: ageSince picks the unit and the count, and the
 * message catalogue words them. The short overload fills in the current time and catalogue.
 */
#include "l10n/age_description.h"

#include "common/clock.h"
#include "common/extensions.h"
#include "l10n/app_localizations.h"

namespace velyn {

QString lastUpdateTimeDesc(const QDateTime& moment, const QDateTime& now, const AppLocalizations& texts) {
    const AgeText age = ageSince(moment, now);
    switch (age.unit) {
    case AgeText::Unit::justNow: return texts.justNow();
    case AgeText::Unit::minutes: return texts.minutesAgo(age.count);
    case AgeText::Unit::hours: return texts.hoursAgo(age.count);
    case AgeText::Unit::days: return texts.daysAgo(age.count);
    case AgeText::Unit::months: return texts.monthsAgo(age.count);
    case AgeText::Unit::years: return texts.yearsAgo(age.count);
    }
    // Only a unit outside the cases above gets here.
    return texts.justNow();
}

QString lastUpdateTimeDesc(const QDateTime& moment) {
    return lastUpdateTimeDesc(moment, Clock::instance().nowLocal(), appLocalizations());
}

} // namespace velyn
