/*
 * Switches the process-wide language and turns each accessor call into a lookup in the message
 * registry. `load` registers a table, sets the current language name and announces a change only
 * after that. The accessors are expanded from the generated lists and hand their own name as key,
 * with their English text, to one of four helpers. Since the registry holds the language,
 * instances are empty handles, and a later load also changes what earlier ones answer.
 * `appLocalizations` needs one `load` before its first use.
 */
#include "l10n/app_localizations.h"

#include "l10n/message_registry.h"
#include "l10n/message_tables.h"
#include "l10n/plural_rules.h"

#include <QCoreApplication>
#include <QEvent>

#include <stdexcept>

namespace velyn {
namespace {

using l10n::MessageRegistry;
using l10n::MessageRequest;

struct CatalogueInstances {
    // The instance made by the latest load.
    std::optional<AppLocalizations> current;
    // The process-wide instance, fixed at its first use.
    std::optional<AppLocalizations> processWide;
};

// The state is built at the first call, so code that runs during static initialisation in another
// source can already reach it.
CatalogueInstances& instances() {
    static CatalogueInstances state;
    return state;
}

// Both announcements run their direct receivers before this function returns. `sendEvent` does not
// take ownership of the event, which is why it can live on the stack. Without an application
// object only the signal goes out.
void announceLanguage(const QString& languageName) {
    emit LanguageNotifier::instance().languageChanged(languageName);
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(application, &change);
    }
}

} // namespace

AppLocalizations AppLocalizations::load(const MessageLocale& locale) {
    const QString name = l10n::canonicalLocaleName(l10n::localeNameOf(locale));
    // A name without a table is no error: its requests answer their English defaults.
    l10n::initializeMessages(name);

    MessageRegistry& registry = MessageRegistry::instance();
    // Must be compared before the name is overwritten below. The registry starts at "en_US", so a
    // first load of "en" counts as a change while a first load of "en_US" does not.
    const bool changed = registry.currentLanguageName() != name;
    registry.setCurrentLanguageName(name);
    const AppLocalizations loaded;
    instances().current = loaded;
    // Comes last because receivers may ask for texts while they are being notified; by now the
    // table, the language name and the current instance are all the new ones.
    if (changed)
        announceLanguage(name);
    return loaded;
}

QString AppLocalizations::lookupText(const QString& text) const {
    // The empty key makes the registry use `text` as the key. No argument is passed, so a key
    // whose message needs one also answers `text` itself.
    return MessageRegistry::instance().lookup({QString(), text, QVariant()}).value_or(text);
}

QString AppLocalizations::plainMessage(const QString& key, QStringView english) {
    const QString fallback = english.toString();
    return MessageRegistry::instance().lookup({key, fallback, QVariant()}).value_or(fallback);
}

QString AppLocalizations::labelMessage(const QString& key, QStringView englishTemplate,
                                       const QString& label) {
    // The registry returns a default exactly as given, so the placeholder has to be filled before
    // the request is made.
    const QString fallback = l10n::fillTemplate(englishTemplate, label);
    return MessageRegistry::instance().lookup({key, fallback, QVariant(label)}).value_or(fallback);
}

QString AppLocalizations::countMessage(const QString& key, QStringView englishTemplate, qint64 n) {
    const QString fallback = l10n::fillTemplate(englishTemplate, QString::number(n));
    return MessageRegistry::instance().lookup({key, fallback, QVariant(n)}).value_or(fallback);
}

QString AppLocalizations::pluralMessage(const QString& key, QStringView englishOne, QStringView englishOther,
                                        qint64 n) {
    // Passing no default lets an empty result mean "not found", which a default text would hide.
    MessageRegistry& registry = MessageRegistry::instance();
    // The table's own forms and plural rule win; the English forms answer only when no table has the key.
    if (const auto text = registry.lookup({key, std::nullopt, QVariant(n)}))
        return *text;
    // Must outlive the call below, because `choosePluralForm` returns a reference into it. With
    // the language "de", which has no plural rule here, 1 picks `englishOne` through the exact-1
    // test and 5 picks `englishOther`.
    const l10n::PluralForms english{englishOne.toString(), std::nullopt, std::nullopt,
                                    englishOther.toString()};
    return l10n::fillTemplate(
        l10n::choosePluralForm(english, static_cast<double>(n), registry.currentLanguageName()),
        QString::number(n));
}

// In these four macros the accessor's name, turned into a string, is the message key. Renaming an
// accessor therefore also changes the key that the tables must contain.
#define VELYN_L10N_DEFINE_PLAIN(name, english)                                                               \
    QString AppLocalizations::name() const {                                                                 \
        return plainMessage(QStringLiteral(#name), english);                                                 \
    }
#define VELYN_L10N_DEFINE_LABEL(name, english)                                                               \
    QString AppLocalizations::name(const QString& label) const {                                             \
        return labelMessage(QStringLiteral(#name), english, label);                                          \
    }
#define VELYN_L10N_DEFINE_COUNT(name, english)                                                               \
    QString AppLocalizations::name(qint64 n) const {                                                         \
        return countMessage(QStringLiteral(#name), english, n);                                              \
    }
#define VELYN_L10N_DEFINE_PLURAL(name, englishOne, englishOther)                                             \
    QString AppLocalizations::name(qint64 n) const {                                                         \
        return pluralMessage(QStringLiteral(#name), englishOne, englishOther, n);                            \
    }
VELYN_L10N_PLAIN_MESSAGES(VELYN_L10N_DEFINE_PLAIN)
VELYN_L10N_LABEL_MESSAGES(VELYN_L10N_DEFINE_LABEL)
VELYN_L10N_COUNT_MESSAGES(VELYN_L10N_DEFINE_COUNT)
VELYN_L10N_PLURAL_MESSAGES(VELYN_L10N_DEFINE_PLURAL)

void AppLocalizations::resetForTests() {
    MessageRegistry::instance().resetForTests();
    // Ends the process-wide instance too, so a reference obtained earlier from `appLocalizations`
    // must not be used afterwards.
    instances() = CatalogueInstances();
}

const AppLocalizations& appLocalizations() {
    CatalogueInstances& state = instances();
    if (!state.processWide) {
        if (!state.current)
            throw std::logic_error("the message catalogue was used before any language was loaded");
        // A copy, so later loads replace `current` without touching the object that callers hold
        // by reference. It still follows the language, because the lookups read the registry.
        state.processWide = state.current;
    }
    return *state.processWide;
}

LanguageNotifier& LanguageNotifier::instance() {
    static LanguageNotifier notifier;
    return notifier;
}

} // namespace velyn

#include "moc_app_localizations.cpp"
