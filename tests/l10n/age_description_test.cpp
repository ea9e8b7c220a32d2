/*
 * Checks how the age of an update becomes an English message, passing in both times so that the
 * result doesn't depend on the clock.
 */
#include "l10n/age_description.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

TEST(AgeDescription, UsesTheCatalogueMessagesOfTheLanguage) {
    AppLocalizations::resetForTests();
    const AppLocalizations english = AppLocalizations::load(MessageLocale{QStringLiteral("en"), {}, {}});
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    struct Case {
        qint64 secondsAgo;
        const char* text;
    };
    // Units round down: 364 days is still 12 months, and 729 days, one short of 2 × 365, is 1
    // year. The negative age is an update one hour in the future.
    const Case cases[] = {
        {59, "Just now"},           {-3600, "Just now"},         {60, "1 minute ago"},
        {23 * 3600 + 59 * 60, "23 hours ago"}, {29 * 86400, "29 days ago"}, {364 * 86400, "12 months ago"},
        {729 * 86400, "1 year ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lastUpdateTimeDesc(now.addSecs(-c.secondsAgo), now, english), QString::fromUtf8(c.text))
            << c.secondsAgo;
    AppLocalizations::resetForTests();
}

} // namespace
} // namespace velyn
