#pragma once

#include "l10n/plural_rules.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <span>

namespace velyn::l10n {

// What kind of message a key holds. A key has the same kind in every language's table, and each accessor
// passes exactly the argument its kind takes: none for a text, a label text, or a whole-number count.
enum class MessageKind {
    text,   // a fixed text
    label,  // a text with a label placed in it
    count,  // a text with a count placed in it, the same form for every count
    plural, // a text with a count placed in it, in the form the count's plural category picks
};

// One row of a generated table. Templates mark the argument's place with "{0}".
struct MessageSpec {
    const char16_t* key;
    MessageKind kind;
    const char16_t* text; // the text, the template, or the "other" form of a plural message
    const char16_t* one = nullptr;
    const char16_t* few = nullptr;
    const char16_t* many = nullptr;
};

// The template with its "{0}" replaced by the argument's text.
QString fillTemplate(QStringView messageTemplate, const QString& argument);

// The text form of a count: a whole number in decimal digits (1.0 is written "1").
QString countText(const QVariant& count);

// One entry of a message table.
class MessageEntry {
public:
    explicit MessageEntry(const MessageSpec& row);

    MessageKind kind() const { return m_kind; }
    bool takesArgument() const { return m_kind != MessageKind::text; }

    // The entry's text for the argument (an invalid QVariant when there is none). Plural messages pick
    // their form under the plural rule of `languageName` and throw std::invalid_argument for a
    // non-numeric argument.
    QString evaluate(const QVariant& argument, const QString& languageName) const;

private:
    MessageKind m_kind;
    PluralForms m_forms; // a text or template is held as `other`
};

// One language's message table: built in full from its generated rows and never changed afterwards.
class MessageTable {
public:
    explicit MessageTable(std::span<const MessageSpec> rows);

    const MessageEntry* find(QStringView key) const;
    QStringList keys() const { return m_entries.keys(); }
    qsizetype size() const { return m_entries.size(); }

private:
    QHash<QString, MessageEntry> m_entries;
};

} // namespace velyn::l10n
