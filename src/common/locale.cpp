/*
 * Turns language tags and stored names into Locale values and picks the one to use for the system.
 * System tags are parsed leniently into a preference list, which is then matched by language
 * against the supported locales. Chinese in any script or region is reduced to zh_CN before
 * matching. Every Locale built from a language string passes through the renaming of old codes, so
 * comparisons see current codes only.
 */
#include "common/locale.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <utility>

namespace velyn {

namespace {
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

const QString& zh() {
    static const QString code = QStringLiteral("zh");
    return code;
}
} // namespace

QString canonicalLanguageCode(const QString& language) {
    // The codes that were renamed in ISO 639 and that systems and stored settings still carry.
    static const std::array<std::pair<QLatin1String, QLatin1String>, 5> replaced{{
        {QLatin1String("in"), QLatin1String("id")},
        {QLatin1String("iw"), QLatin1String("he")},
        {QLatin1String("ji"), QLatin1String("yi")},
        {QLatin1String("jw"), QLatin1String("jv")},
        {QLatin1String("mo"), QLatin1String("ro")},
    }};
    // The match is exact and case-sensitive: "iw" becomes "he", but "IW" is returned unchanged.
    for (const auto& [old, current] : replaced)
        if (language == old)
            return current;
    return language;
}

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

// Accepts both separators: "zh-hans-cn" and "zh_Hans_CN" both give zh, Hans, CN. Only the language
// can make it fail; an unfitting script or region is left empty, and later parts are ignored.
std::optional<Locale> Locale::fromLanguageTag(QStringView tag) {
    QList<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= tag.size(); ++i) {
        // The loop runs one step past the end so that the last part is closed too. An empty tag
        // yields one empty part, which the length check below rejects.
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
    // A script is told from a region by its four letters. When it is missing, the same part is
    // tried as the region, as in "en-US".
    if (next < parts.size() && parts[next].size() == 4 && isAsciiLetters(parts[next])) {
        script = parts[next].left(1).toString().toUpper() + parts[next].mid(1).toString().toLower();
        ++next;
    }
    QString country;
    if (next < parts.size()) {
        const QStringView region = parts[next];
        // Two letters or three digits, so "es-419" keeps 419 as its country, while "valencia" in
        // "ca-valencia" is passed over.
        if ((region.size() == 2 && isAsciiLetters(region)) || (region.size() == 3 && isAsciiDigits(region)))
            country = region.toString().toUpper();
    }
    // Lower case is needed here because the constructor's table of renamed codes matches exactly.
    return Locale(language.toString().toLower(), script, country);
}

SystemLocales SystemLocales::current() {
    const QLocale system = QLocale::system();
    SystemLocales locales;
    // Tags that do not parse, such as the one-letter "C", are skipped and the order of the rest is
    // kept.
    for (const QString& tag : system.uiLanguages())
        if (auto locale = Locale::fromLanguageTag(tag))
            locales.preferred.append(*locale);
    // As elsewhere, the system's own locale is the first of its preferred ones.
    if (!locales.preferred.isEmpty()) {
        locales.primary = locales.preferred.first();
    } else {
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
    return locale.language() == zh() ? Locale(zh(), {}, QStringLiteral("CN")) : locale;
}

// The first preferred locale with a supported language wins, and it is returned with its own
// country: en_GB stays en_GB although the list holds plain en. With de_DE, zh_TW, en_US the result
// is zh_CN. When nothing matches, the primary locale comes back even though its language is not
// supported.
Locale resolveSystemLocale(const SystemLocales& system) {
    for (const Locale& preferred : system.preferred) {
        const Locale candidate = normalizeLocale(preferred);
        const bool supported =
            std::any_of(supportedLocales().begin(), supportedLocales().end(),
                        [&](const Locale& s) { return s.language() == candidate.language(); });
        if (supported)
            return candidate;
    }
    return normalizeLocale(system.primary);
}

// Reads the underscore form by the number of its parts, without checking them. Two parts are
// language and country, so a script is recognised only in the three-part form; four or more parts
// give none.
std::optional<Locale> getLocaleForString(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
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
