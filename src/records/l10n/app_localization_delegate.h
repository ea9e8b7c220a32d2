#pragma once

#include "l10n/app_localizations.h"
#include "l10n/message_locale.h"

#include <QList>
#include <QObject>

#include <optional>

namespace velyn {

// How the application frame obtains its catalogue: which locales the program supports and how to load one.
class AppLocalizationDelegate {
public:
    // In this order: "en", "ja" and "ru" without region, "zh" with region "CN".
    static const QList<MessageLocale>& supportedLocales();

    // True when the locale's canonical language code is that of a supported locale; region and script are
    // not compared, so every "zh" locale is supported even where loading it finds no table.
    bool isSupported(const MessageLocale& locale) const;

    AppLocalizations load(const MessageLocale& locale) const { return AppLocalizations::load(locale); }

    // Replacing the delegate never reloads the catalogue; only a change of the application's locale does.
    bool shouldReload(const AppLocalizationDelegate&) const { return false; }
};

// The localisation scope of a view tree: attached to the tree's root object, it asks the delegate to load
// the application's locale and keeps the instance that `AppLocalizations::of` hands to the objects below.
class LocalizationScope : public QObject {
    Q_OBJECT

public:
    LocalizationScope(const MessageLocale& locale, QObject* root);

    // Loads the new locale when it differs from the current one.
    void setLocale(const MessageLocale& locale);
    const MessageLocale& locale() const { return m_locale; }

    // None while the locale is not supported.
    const std::optional<AppLocalizations>& localizations() const { return m_localizations; }

private:
    void loadLocale();

    AppLocalizationDelegate m_delegate;
    MessageLocale m_locale;
    std::optional<AppLocalizations> m_localizations;
};

} // namespace velyn
