/*
 * Turns language tags and stored names into Locale values and chooses the one the program should
 * use. System tags go through fromLanguageTag, which checks each subtag's form and fixes its case,
 * while stored names go through getLocaleForString, which only splits them. Both end in the Locale
 * constructor, where a deprecated language code is replaced, so later comparisons can rely on
 * plain equality. resolveSystemLocale then walks the preferred locales in order and matches them
 * to the supported ones by language alone.
 */
#include "common/locale.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <utility>

namespace velyn {

namespace {
// True for empty text as well, so callers check the length too.
bool isAsciiLetters(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    });
}

bool isAsciiDigits(QStringView text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Deprecated language subtags and their preferred values, from the IANA Language Subtag Registry.
const QHash<QString, QString>& deprecatedLanguages() {
    // Keys are lower case and the lookup is case-sensitive. No replacement is itself a key, so a
    // single lookup gives the final code; a new entry should keep it that way.
    static const QHash<QString, QString> map{
        {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},   {"aam", "aas"},
        {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"}, {"ccq", "rki"},
        {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"},
        {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"},
        {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"}, {"kgc", "tdf"}, {"kgh", "kml"},
        {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"}, {"kxe", "tvd"},
        {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"},
        {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"},
        {"oun", "vaj"}, {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"},
        {"pry", "prt"}, {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
        {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"},
        {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"}, {"xia", "acn"}, {"xkh", "waw"},
        {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
    };
    return map;
}

// Deprecated region subtags and their preferred values, from the same registry.
const QHash<QString, QString>& deprecatedCountries() {
    static const QHash<QString, QString> map{
        {"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"},
    };
    return map;
}

const QString& zh() {
    static const QString code = QStringLiteral("zh");
    return code;
}
} // namespace

QString canonicalLanguageCode(const QString& language) {
    return deprecatedLanguages().value(language, language);
}

QString canonicalCountryCode(const QString& country) {
    return deprecatedCountries().value(country, country);
}

// Only the language is made canonical; script and country are stored as given, so "iw" with "BU"
// becomes he_BU.
Locale::Locale(const QString& language, QString script, QString country)
    : m_language(canonicalLanguageCode(language))
    , m_script(std::move(script))
    , m_country(std::move(country)) {}

QString Locale::name() const {
    QString text = m_language;
    if (!m_script.isEmpty())
        text += QLatin1Char('_') + m_script;
    if (!m_country.isEmpty())
        text += QLatin1Char('_') + m_country;
    return text;
}

std::optional<Locale> Locale::fromLanguageTag(QStringView tag) {
    QList<QStringView> parts;
    qsizetype start = 0;
    // Runs one step past the end so that the last part is closed like the others. An empty tag
    // therefore yields one empty part, which the length check below turns down.
    for (qsizetype i = 0; i <= tag.size(); ++i) {
        if (i == tag.size() || tag[i] == QLatin1Char('-') || tag[i] == QLatin1Char('_')) {
            parts.append(tag.mid(start, i - start));
            start = i + 1;
        }
    }
    const QStringView language = parts.value(0);
    if (language.size() < 2 || language.size() > 8 || !isAsciiLetters(language))
        return std::nullopt;

    qsizetype next = 1;
    QString script;
    // When this part is not a script, `next` stays put and the same part is tried as the region:
    // "en-GB" has no script, and "GB" is read as the country.
    if (next < parts.size() && parts[next].size() == 4 && isAsciiLetters(parts[next])) {
        script = parts[next].left(1).toString().toUpper() + parts[next].mid(1).toString().toLower();
        ++next;
    }
    QString country;
    // Only this one position is tried. In "zh-yue-HK" it holds "yue", which is no region, so the
    // country stays empty.
    if (next < parts.size()) {
        const QStringView region = parts[next];
        if ((region.size() == 2 && isAsciiLetters(region)) || (region.size() == 3 && isAsciiDigits(region)))
            country = region.toString().toUpper();
    }
    return Locale(language.toString().toLower(), script, country);
}

SystemLocales SystemLocales::current() {
    const QLocale system = QLocale::system();
    SystemLocales locales;
    for (const QString& tag : system.uiLanguages())
        if (auto locale = Locale::fromLanguageTag(tag))
            locales.preferred.append(*locale);
    // As elsewhere, the system's own locale is the first of its preferred ones.
    if (!locales.preferred.isEmpty()) {
        locales.primary = locales.preferred.first();
    } else {
        // Reached when no reported UI language could be read as a tag; English stands in if the
        // system's own name cannot be read either.
        locales.primary = Locale::fromLanguageTag(system.bcp47Name()).value_or(Locale(QStringLiteral("en")));
    }
    return locales;
}

const QList<Locale>& supportedLocales() {
    static const QList<Locale> locales{
        Locale(QStringLiteral("en")),
        Locale(QStringLiteral("ja")),
        Locale(QStringLiteral("ru")),
        Locale(zh(), {}, QStringLiteral("CN")),
    };
    return locales;
}

Locale normalizeLocale(const Locale& locale) {
    // Script and country are dropped too, so zh_Hant_TW also becomes zh_CN.
    return locale.language() == zh() ? Locale(zh(), {}, QStringLiteral("CN")) : locale;
}

Locale resolveSystemLocale(const SystemLocales& system) {
    // With fr_FR, en_GB and ja preferred, French has no match and en_GB is returned. The result
    // keeps its own country, so it need not equal an entry of supportedLocales().
    for (const Locale& preferred : system.preferred) {
        const Locale candidate = normalizeLocale(preferred);
        const bool supported =
            std::any_of(supportedLocales().begin(), supportedLocales().end(),
                        [&](const Locale& s) { return s.language() == candidate.language(); });
        if (supported)
            return candidate;
    }
    // The primary locale is not checked for support, so callers may get a language the program has
    // no texts for.
    return normalizeLocale(system.primary);
}

std::optional<Locale> getLocaleForString(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    // Empty parts are kept, so empty text gives one part and a Locale with an empty language
    // rather than none. Of two parts, the second is taken as the country whatever its form.
    const QStringList parts = text->split(QLatin1Char('_'));
    switch (parts.size()) {
    case 1:
        return Locale(parts[0]);
    case 2:
        return Locale(parts[0], {}, parts[1]);
    case 3:
        return Locale(parts[0], parts[1], parts[2]);
    default:
        return std::nullopt;
    }
}

} // namespace velyn
