/*
 * Keeps the message catalogue of one locale in a LocalizationScope and lets an object find the
 * nearest scope. A scope loads at construction and again when its locale changes. A lookup climbs
 * from the object through its parents, searching the direct children of each.
 */
#include "l10n/app_localization_delegate.h"

#include "common/locale.h"

#include <algorithm>
#include <stdexcept>

namespace velyn {

const QList<MessageLocale>& AppLocalizationDelegate::supportedLocales() {
    static const QList<MessageLocale> locales{
        {QStringLiteral("en"), std::nullopt, std::nullopt},
        {QStringLiteral("ja"), std::nullopt, std::nullopt},
        {QStringLiteral("ru"), std::nullopt, std::nullopt},
        {QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")},
    };
    return locales;
}

bool AppLocalizationDelegate::isSupported(const MessageLocale& locale) const {
    const QString language = canonicalLanguageCode(locale.languageCode);
    // Only languages are compared, so "zh" with a country other than CN is supported too.
    return std::ranges::any_of(supportedLocales(), [&](const MessageLocale& supported) {
        return canonicalLanguageCode(supported.languageCode) == language;
    });
}

LocalizationScope::LocalizationScope(const MessageLocale& locale, QObject* root)
    : QObject(root)
    , m_locale(locale) {
    loadLocale();
}

void LocalizationScope::setLocale(const MessageLocale& locale) {
    if (locale == m_locale)
        return;
    m_locale = locale;
    loadLocale();
}

void LocalizationScope::loadLocale() {
    // Cleared first, so that an unsupported locale leaves no catalogue instead of the previous
    // language's.
    m_localizations.reset();
    if (m_delegate.isSupported(m_locale))
        m_localizations = m_delegate.load(m_locale);
}

std::optional<AppLocalizations> AppLocalizations::maybeOf(const QObject* context) {
    for (const QObject* object = context; object; object = object->parent()) {
        // A recursive search would also find scopes inside sibling branches. The first scope found
        // ends the climb even if it holds no catalogue, and then of() throws.
        if (const auto* scope = object->findChild<LocalizationScope*>(QString(), Qt::FindDirectChildrenOnly))
            return scope->localizations();
    }
    return std::nullopt;
}

AppLocalizations AppLocalizations::of(const QObject* context) {
    if (auto localizations = maybeOf(context))
        return *localizations;
    throw std::logic_error("no localisation scope holds a message catalogue above this object");
}

} // namespace velyn

#include "moc_app_localization_delegate.cpp"
