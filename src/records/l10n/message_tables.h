#pragma once

#include "l10n/message_table.h"

#include <QString>
#include <QStringList>

namespace velyn::l10n {

// The names of the languages that have a table, in order: "en", "ja", "ru", "zh_CN".
const QStringList& tableLanguages();

// The table of exactly one of the table languages' names, built in full at its first request and kept for
// the life of the process; none for any other name.
const MessageTable* findExact(const QString& localeName);

// Whether `findExact` yields a table for the name; a failing lookup counts as no table.
bool messagesExistFor(const QString& localeName);

// The table of the first of the name's candidates (name, canonical form, language part) that has one.
const MessageTable* findGeneratedMessagesFor(const QString& localeName);

// Registers the table that the locale name (in canonical form) selects among the table languages. True
// when one matched and is registered; false, with nothing created or registered, when none matched.
bool initializeMessages(const QString& localeName);

} // namespace velyn::l10n
