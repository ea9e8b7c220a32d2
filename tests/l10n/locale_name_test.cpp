/*
 * Covers the text side of choosing a language: bringing locale names into one canonical form,
 * cutting out the language part, naming a MessageLocale, and picking a plural form for a count.
 * The plural tests work in two steps, first the category that a language's rule gives a number,
 * then the form chosen when a message may lack that category. Nothing here loads a table or
 * touches the current language.
 */
#include "l10n/message_locale.h"
#include "l10n/plural_rules.h"

#include <gtest/gtest.h>

namespace velyn::l10n {
namespace {

struct NameCase {
    const char* name;
    const char* expected;
};

TEST(LocaleName, CanonicalForm) {
    // The separator becomes an underscore and a short name's region goes to upper case, as in
    // fil_ph to fil_PH. A name with a script must keep its mixed case: zh_Hans_CN stays as it is.
    // Names without a separator pass through, except "C", which becomes en_ISO.
    const NameCase cases[] = {
        {"zh-cn", "zh_CN"},
        {"zh_cn", "zh_CN"},
        {"zh_CN", "zh_CN"},
        {"en-us", "en_US"},
        {"en", "en"},
        {"zh", "zh"},
        {"abcd", "abcd"},
        {"C", "en_ISO"},
        {"fil_ph", "fil_PH"},
        {"zh_Hans_CN", "zh_Hans_CN"},
        {"english", "english"},
        {"en_usa", "en_USA"},
        {"en_US_POSIX", "en_US_POSIX"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(canonicalLocaleName(QString::fromLatin1(c.name)), QString::fromLatin1(c.expected))
            << c.name;
}

TEST(LocaleName, LanguagePart) {
    // "invalid" gives "in" while "english", equally long and without a separator, stays whole, so
    // this is a case of its own and no general cut to two letters.
    const NameCase cases[] = {
        {"en_US", "en"}, {"EN", "en"},      {"ENG", "eng"},         {"fil-PH", "fil"}, {"zh_Hans_CN", "zh"},
        {"x", "x"},      {"invalid", "in"}, {"english", "english"}, {"zh", "zh"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(languagePartOf(QString::fromLatin1(c.name)), QString::fromLatin1(c.expected)) << c.name;
}

TEST(LocaleName, NameOfALocaleUsesPreferredCodesAndSkipsEmptyParts) {
    struct Case {
        MessageLocale locale;
        const char* expected;
    };
    // An empty script is skipped without leaving a double underscore. Old language codes are
    // replaced, such as iw by he, and so are old regions, such as DD by DE.
    const Case cases[] = {
        {{"zh", std::nullopt, "CN"}, "zh_CN"},
        {{"en", std::nullopt, std::nullopt}, "en"},
        {{"en", std::nullopt, ""}, "en"},
        {{"zh", "Hans", ""}, "zh"}, // an empty region drops the script too
        {{"zh", "Hans", "CN"}, "zh_Hans_CN"},
        {{"zh", "", "TW"}, "zh_TW"},
        {{"iw", std::nullopt, "IL"}, "he_IL"},
        {{"in", std::nullopt, std::nullopt}, "id"},
        {{"mo", std::nullopt, std::nullopt}, "ro"},
        {{"ji", std::nullopt, std::nullopt}, "yi"},
        {{"jw", std::nullopt, std::nullopt}, "jv"},
        {{"de", std::nullopt, "DD"}, "de_DE"},
        {{"my", std::nullopt, "BU"}, "my_MM"},
        {{"fr", std::nullopt, "FX"}, "fr_FR"},
        {{"sw", std::nullopt, "ZR"}, "sw_CD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(localeNameOf(c.locale), QString::fromLatin1(c.expected)) << c.expected;
}

TEST(PluralRules, RussianCategoriesFollowTheLastDigits) {
    struct Case {
        // A double, so that fractions can be tested too: 1.5 belongs to none of the integer
        // categories and falls to other.
        double n;
        PluralCategory expected;
    };
    const Case cases[] = {
        {0, PluralCategory::many},   {1, PluralCategory::one},     {2, PluralCategory::few},
        {3, PluralCategory::few},    {4, PluralCategory::few},     {5, PluralCategory::many},
        {11, PluralCategory::many},  {12, PluralCategory::many},   {14, PluralCategory::many},
        {20, PluralCategory::many},  {21, PluralCategory::one},    {22, PluralCategory::few},
        {25, PluralCategory::many},  {101, PluralCategory::one},   {104, PluralCategory::few},
        {111, PluralCategory::many}, {1.5, PluralCategory::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pluralCategory(QStringLiteral("ru"), c.n), c.expected) << c.n;
        // The region must not affect the rule, so the full name has to give the same category as
        // the bare language.
        EXPECT_EQ(pluralCategory(QStringLiteral("ru_RU"), c.n), c.expected) << c.n;
    }
}

TEST(PluralRules, EnglishHasOneOnlyForTheInteger1AndOthersHaveOneForm) {
    EXPECT_EQ(pluralCategory(QStringLiteral("en_US"), 1), PluralCategory::one);
    EXPECT_EQ(pluralCategory(QStringLiteral("en"), 1.5), PluralCategory::other);
    for (double n : {0.0, 2.0, 21.0})
        EXPECT_EQ(pluralCategory(QStringLiteral("en"), n), PluralCategory::other) << n;
    // Even 1 is "other" for these, including fr and the made-up xx_YY, which get no singular
    // category.
    for (const char* language : {"zh", "zh_CN", "zh_TW", "ja", "fr", "xx_YY"})
        EXPECT_EQ(pluralCategory(QString::fromLatin1(language), 1), PluralCategory::other) << language;
}

TEST(PluralRules, ChoosesTheFormOfTheCategoryAndFallsBackToOther) {
    // Each form's text is the name of its category, so the result shows directly which one was
    // chosen.
    const PluralForms russian{"one", "few", "many", "other"};
    EXPECT_EQ(choosePluralForm(russian, 22, QStringLiteral("ru")), "few");
    EXPECT_EQ(choosePluralForm(russian, 25, QStringLiteral("ru")), "many");
    EXPECT_EQ(choosePluralForm(russian, 0.5, QStringLiteral("ru")), "other");

    const PluralForms english{"one", std::nullopt, std::nullopt, "other"};
    EXPECT_EQ(choosePluralForm(english, 22, QStringLiteral("ru")), "other"); // no "few" form
    // The rule comes from the language passed in, not from the forms: 21 is "one" in Russian, so
    // the singular is taken although English would use the plural.
    EXPECT_EQ(choosePluralForm(english, 21, QStringLiteral("ru")), "one");
    // Exactly 1 takes the "one" form whatever the language's rule says.
    EXPECT_EQ(choosePluralForm(english, 1, QStringLiteral("zh")), "one");
    // The shortcut for 1 doesn't extend to zero.
    EXPECT_EQ(choosePluralForm(english, 0, QStringLiteral("zh")), "other");
}

} // namespace
} // namespace velyn::l10n
