/*
 * Checks how locales are read from system tags and stored names, and how the program's locale is
 * chosen from what the system reports. Replacing old language codes happens when a Locale is
 * built, so each way of reading one benefits from it. Choosing goes through the preferred locales
 * in order and falls back on the primary one, with Chinese variants reduced to zh_CN.
 */
#include "common/locale.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace velyn {

// GoogleTest finds this through the namespace of Locale, so it stands in velyn itself and not in
// the unnamed namespace; failed comparisons then print the locale's name.
inline void PrintTo(const Locale& locale, std::ostream* out) {
    *out << locale.name().toStdString();
}

namespace {

Locale tag(const char* text) {
    // A tag that cannot be read makes value() throw, so a mistyped tag fails the test that uses
    // it.
    return Locale::fromLanguageTag(QString::fromUtf8(text)).value();
}

TEST(Locale, DeprecatedLanguageCodesCountAsTheirCurrentOnes) {
    EXPECT_EQ(Locale(QStringLiteral("iw")), Locale(QStringLiteral("he")));
    EXPECT_EQ(Locale(QStringLiteral("in"), {}, QStringLiteral("ID")).name(), QStringLiteral("id_ID"));
    EXPECT_EQ(Locale(QStringLiteral("ji")).language(), QStringLiteral("yi"));
    EXPECT_EQ(Locale(QStringLiteral("zh"), QStringLiteral("Hant"), QStringLiteral("TW")).name(),
              QStringLiteral("zh_Hant_TW"));
}

TEST(Locale, ReadsLanguageTagsAsSystemsReportThem) {
    const struct {
        const char* tag;
        std::optional<Locale> expected;
    } cases[] = {
        {"en-GB", Locale(QStringLiteral("en"), {}, QStringLiteral("GB"))},
        {"zh-Hans-CN", Locale(QStringLiteral("zh"), QStringLiteral("Hans"), QStringLiteral("CN"))},
        {"zh_hant_tw", Locale(QStringLiteral("zh"), QStringLiteral("Hant"), QStringLiteral("TW"))},
        {"es-419", Locale(QStringLiteral("es"), {}, QStringLiteral("419"))},
        {"pt-BR-u-ca-gregory", Locale(QStringLiteral("pt"), {}, QStringLiteral("BR"))},
        {"iw-IL", Locale(QStringLiteral("he"), {}, QStringLiteral("IL"))},
        {"ja", Locale(QStringLiteral("ja"))},
        {"C", std::nullopt},
        {"", std::nullopt},
        {"e1-US", std::nullopt},
    };
    // Separators and letter case do not matter: zh_hant_tw gives script Hant and region TW. What
    // follows the region in pt-BR-u-ca-gregory is dropped, and a language part that is empty, a
    // single letter or holds a digit gives no locale.
    for (const auto& c : cases)
        EXPECT_EQ(Locale::fromLanguageTag(QString::fromUtf8(c.tag)), c.expected) << c.tag;
}

TEST(NormalizeLocale, TurnsEveryChineseLocaleIntoZhCN) {
    const Locale zhCN(QStringLiteral("zh"), {}, QStringLiteral("CN"));
    EXPECT_EQ(normalizeLocale(tag("zh")), zhCN);
    EXPECT_EQ(normalizeLocale(tag("zh-Hant-TW")), zhCN);
    EXPECT_EQ(normalizeLocale(tag("en-GB")), tag("en-GB"));
    EXPECT_EQ(normalizeLocale(tag("fr")), tag("fr"));
}

TEST(ResolveSystemLocale, TakesTheFirstSupportedPreferredLocale) {
    const Locale zhCN(QStringLiteral("zh"), {}, QStringLiteral("CN"));
    const struct {
        QList<Locale> preferred;
        Locale primary;
        Locale expected;
    } cases[] = {
        {{tag("fr-FR"), tag("zh-TW")}, tag("fr-FR"), zhCN},
        {{tag("en-GB"), tag("ja-JP")}, tag("en-GB"), tag("en-GB")},
        {{tag("de"), tag("ru-RU"), tag("en-US")}, tag("de"), tag("ru-RU")},
        {{tag("fr-FR"), tag("de-DE")}, tag("fr-FR"), tag("fr-FR")},
        {{tag("fr-FR")}, tag("zh-Hant-HK"), zhCN},
        {{}, tag("ja-JP"), tag("ja-JP")},
        {{tag("zh-Hans-SG")}, tag("en"), zhCN},
    };
    // With fr-FR and zh-TW preferred, the first is unsupported and the second becomes zh_CN. Order
    // decides between supported ones, so ru-RU wins over en-US. If none fits, the primary locale
    // is returned after the same Chinese reduction, even when it is unsupported, as fr-FR is.
    for (const auto& c : cases)
        EXPECT_EQ(resolveSystemLocale(SystemLocales{c.preferred, c.primary}), c.expected)
            << c.expected.name().toStdString();
}

TEST(ResolveSystemLocale, ReadsTheSystemWithoutFailing) {
    const SystemLocales system = SystemLocales::current();
    // The result depends on the machine running the test, so just the presence of a language is
    // checked.
    EXPECT_FALSE(system.primary.language().isEmpty());
    EXPECT_FALSE(resolveSystemLocale().language().isEmpty());
}

TEST(GetLocaleForString, SplitsAStoredNameIntoItsParts) {
    const struct {
        std::optional<QString> text;
        std::optional<Locale> expected;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("en"), Locale(QStringLiteral("en"))},
        {QStringLiteral("zh_CN"), Locale(QStringLiteral("zh"), {}, QStringLiteral("CN"))},
        {QStringLiteral("zh_Hant_TW"),
         Locale(QStringLiteral("zh"), QStringLiteral("Hant"), QStringLiteral("TW"))},
        {QStringLiteral("a_b_c_d"), std::nullopt},
        {QStringLiteral("iw_IL"), Locale(QStringLiteral("he"), {}, QStringLiteral("IL"))},
    };
    // The number of parts decides their meaning: the second is a region in zh_CN but a script in
    // zh_Hant_TW, and four parts give no locale.
    for (const auto& c : cases)
        EXPECT_EQ(getLocaleForString(c.text), c.expected);
}

} // namespace
} // namespace velyn
