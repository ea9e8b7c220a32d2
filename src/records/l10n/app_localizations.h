#pragma once

#include "l10n/generated/message_accessors.h"
#include "l10n/message_locale.h"

#include <QObject>
#include <QString>

#include <optional>

namespace velyn {

// The message catalogue: one accessor per message key that the program shows, each answering in the
// process-wide current language, or with the English default it carries when that language has no table
// or its table lacks the key. Instances hold no state, so every instance follows every language switch.
// The accessors, their keys and their English defaults come from the generated list in
// l10n/generated/message_accessors.h (source: src/records/l10n/data).
class AppLocalizations {
public:
    // Makes the locale's language current: registers its table when it has one (each table is built once
    // per process), switches the current language name (also to a language without a table, whose
    // requests then answer their English defaults) and yields the new current instance. A change of the
    // language is announced through LanguageNotifier and Qt's LanguageChange event.
    static AppLocalizations load(const MessageLocale& locale);

    // The instance held by the nearest localisation scope among `context` and its ancestors, or none.
    static std::optional<AppLocalizations> maybeOf(const QObject* context);
    // As maybeOf, for contexts that always sit under a scope; throws std::logic_error without one.
    static AppLocalizations of(const QObject* context);

    // A lookup whose key is a text known only at run time, answering that text itself when nothing is
    // found: the outbound-mode names "rule", "global" and "direct".
    QString lookupText(const QString& text) const;

#define VELYN_L10N_DECLARE_PLAIN(name, english) QString name() const;
#define VELYN_L10N_DECLARE_LABEL(name, english) QString name(const QString& label) const;
#define VELYN_L10N_DECLARE_COUNT(name, english) QString name(qint64 n) const;
#define VELYN_L10N_DECLARE_PLURAL(name, englishOne, englishOther) QString name(qint64 n) const;
    VELYN_L10N_PLAIN_MESSAGES(VELYN_L10N_DECLARE_PLAIN)
    VELYN_L10N_LABEL_MESSAGES(VELYN_L10N_DECLARE_LABEL)
    VELYN_L10N_COUNT_MESSAGES(VELYN_L10N_DECLARE_COUNT)
    VELYN_L10N_PLURAL_MESSAGES(VELYN_L10N_DECLARE_PLURAL)
#undef VELYN_L10N_DECLARE_PLAIN
#undef VELYN_L10N_DECLARE_LABEL
#undef VELYN_L10N_DECLARE_COUNT
#undef VELYN_L10N_DECLARE_PLURAL

    // Back to the state at process start: no language loaded, no current instance, current language name
    // "en_US". Built tables are kept.
    static void resetForTests();

private:
    AppLocalizations() = default;

    static QString plainMessage(const QString& key, QStringView english);
    static QString labelMessage(const QString& key, QStringView englishTemplate, const QString& label);
    static QString countMessage(const QString& key, QStringView englishTemplate, qint64 n);
    static QString pluralMessage(const QString& key, QStringView englishOne, QStringView englishOther,
                                 qint64 n);
};

// The process-wide catalogue for code without a view context. Taken from the current instance at its first
// use, which must follow the first load (std::logic_error otherwise); it answers in whatever language is
// current at each call.
const AppLocalizations& appLocalizations();

// Announces language changes to whoever shows texts, so that screens can refresh them. Every load that
// changes the current language name emits `languageChanged` and sends QEvent::LanguageChange to the
// application object, which passes it on to the top-level widgets.
class LanguageNotifier : public QObject {
    Q_OBJECT

public:
    static LanguageNotifier& instance();

signals:
    void languageChanged(const QString& languageName);

private:
    LanguageNotifier() = default;
};

} // namespace velyn
