#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace velyn {

// A language with an optional script and country, as the program chooses its texts by it. The language is
// kept in its current form: deprecated codes count as their replacements ("iw" is "he"), so that two
// locales of the same language compare equal however the system spelled them.
class Locale {
public:
    Locale() = default;
    explicit Locale(const QString& language, QString script = {}, QString country = {});

    const QString& language() const { return m_language; }
    const QString& script() const { return m_script; }
    const QString& country() const { return m_country; }

    // "zh_Hans_CN", "en_GB", "ja": the present parts joined by "_".
    QString name() const;

    // Reads a language tag as systems report them ("zh-Hans-CN", "en_GB", "pt-BR-u-ca-x"): a language of
    // 2 to 8 letters, then an optional 4-letter script and an optional 2-letter or 3-digit region; later
    // subtags are ignored. None when the tag does not start with a language ("C", "").
    static std::optional<Locale> fromLanguageTag(QStringView tag);

    friend bool operator==(const Locale&, const Locale&) = default;

private:
    QString m_language;
    QString m_script;
    QString m_country;
};

// The language code with a deprecated subtag replaced by its preferred value ("iw" -> "he", "in" -> "id").
QString canonicalLanguageCode(const QString& language);

// The region code with a deprecated subtag replaced by its preferred value ("BU" -> "MM", "ZR" -> "CD").
QString canonicalCountryCode(const QString& country);

// What the system says about the user's languages.
struct SystemLocales {
    // The user's preferred locales, most preferred first.
    QList<Locale> preferred;
    // The system's own locale, for when none of the preferred ones is supported.
    Locale primary;

    // As the operating system reports them now.
    static SystemLocales current();
};

// The locales that the program has texts for: en, ja, ru and zh_CN.
const QList<Locale>& supportedLocales();

// Any Chinese locale becomes zh_CN; every other locale is returned unchanged.
Locale normalizeLocale(const Locale& locale);

// The first preferred locale whose language the program supports, with its own country and script (Chinese
// ones become zh_CN); otherwise the primary locale, normalised.
Locale resolveSystemLocale(const SystemLocales& system = SystemLocales::current());

// A stored locale name split at "_": a language; a language and a country; or a language, a script and a
// country. None for no text or any other number of parts.
std::optional<Locale> getLocaleForString(const std::optional<QString>& text);

} // namespace velyn
