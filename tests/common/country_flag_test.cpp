/*
 * Checks that a two-letter country code in either case becomes the pair of regional indicator
 * symbols shown as a flag, and that other text comes back unchanged.
 */
#include "common/country_flag.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

TEST(CountryFlag, ATwoLetterCountryCodeBecomesItsFlagAndAnythingElseStaysAsGiven) {
    // A letter's symbol is 0x1F1E6 plus its distance from A: C is 2 on, 0x1F1E8, and N is 13 on,
    // 0x1F1F3.
    const auto flag = [](char32_t a, char32_t b) {
        const char32_t codes[] = {a, b};
        return QString::fromUcs4(codes, 2);
    };
    struct Case {
        QString code;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("cn"), flag(0x1F1E8, 0x1F1F3)},
        {QStringLiteral("JP"), flag(0x1F1EF, 0x1F1F5)},
        {QStringLiteral("Us"), flag(0x1F1FA, 0x1F1F8)},
        {QString(), QString()},
        {QStringLiteral("usa"), QStringLiteral("usa")},
        {QStringLiteral("x"), QStringLiteral("x")},
        // Two characters that are not letters have no flag.
        {QStringLiteral("1a"), QStringLiteral("1a")},
        {QStringLiteral("<b"), QStringLiteral("<b")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countryCodeToEmoji(c.code), c.shown) << c.code.toStdString();
}

} // namespace
} // namespace velyn
