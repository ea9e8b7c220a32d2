/*
 * Chooses between two texts handed in by the caller; the current language is looked up on each
 * call and never stored here.
 */
#include "l10n/pre_login_text.h"

#include "common/locale.h"
#include "l10n/message_locale.h"
#include "l10n/message_registry.h"

namespace velyn {

QString preLoginT(const QString& english, const QString& chinese) {
    const QString language =
        canonicalLanguageCode(l10n::languagePartOf(l10n::MessageRegistry::instance().currentLanguageName()));
    return language == QLatin1String("zh") ? chinese : english;
}

} // namespace velyn
