#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velyn {

// The catalogue's own locale: a language code with an optional script and an optional region. The
// catalogue matches languages by its own rules on these plain codes, never through QLocale, whose names
// are completed by likely subtags ("zh" would turn into "zh_CN" and select Chinese).
struct MessageLocale {
    QString languageCode;
    std::optional<QString> scriptCode;
    std::optional<QString> countryCode;

    friend bool operator==(const MessageLocale&, const MessageLocale&) = default;
};

namespace l10n {

// The name a locale loads under: the canonical language code alone when the region is present but empty,
// otherwise the language, then "_" and the script, then "_" and the region, each only when not empty.
QString localeNameOf(const MessageLocale& locale);

// Locale names are put in canonical form before they are matched: "zh-cn" -> "zh_CN". Names of four
// characters or fewer stay as they are; "C" is the POSIX locale and means "en_ISO".
QString canonicalLocaleName(const QString& name);

// The language part of a locale name, lower-cased: "en_US" -> "en", "EN" -> "en".
QString languagePartOf(const QString& name);

// The names a locale name may be known under, tried in this order: the name itself, its canonical form
// and its language part.
QList<QString> localeNameCandidates(const QString& name);

// The first candidate of `name` that `isKnown` accepts, or none.
template <typename Predicate>
std::optional<QString> matchLocaleName(const QString& name, Predicate&& isKnown) {
    for (const QString& candidate : localeNameCandidates(name)) {
        if (isKnown(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace l10n
} // namespace velyn
