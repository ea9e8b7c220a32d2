#pragma once

#include "l10n/message_table.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace velyn::l10n {

// One request for a message.
struct MessageRequest {
    // The message key; an empty key asks for the English default's own text as key.
    QString key;
    // The text answered when the current language has no table or its table lacks the key; none for the
    // first step of a counting request, which chooses among its own English forms when nothing is found.
    std::optional<QString> englishDefault;
    // The one argument of a label or count message; an invalid QVariant for none.
    QVariant argument;
};

// The process-wide registry of message tables by language name, with the current language name and the
// memory of the last resolution. Everything here runs on the main thread.
class MessageRegistry {
public:
    static MessageRegistry& instance();

    // "en_US" until the first language load sets it.
    const QString& currentLanguageName() const { return m_currentLanguageName; }
    void setCurrentLanguageName(const QString& name) { m_currentLanguageName = name; }

    // The registry of tables exists from the first successful language initialisation on.
    bool exists() const { return m_tables.has_value(); }
    void create();

    bool isRegistered(const QString& name) const;

    // Registers the table that `finder` gives for the canonical form of `name`, under `name` and under that
    // canonical form, unless `name` is registered already.
    using TableFinder = const MessageTable* (*)(const QString&);
    void addLocale(const QString& name, TableFinder finder);

    // The answer to a request in the current language: the table's text, else the English default (none
    // when the request carries none).
    std::optional<QString> lookup(const MessageRequest& request);

    // The table that answers for the current language, or none.
    const MessageTable* currentTable();

    QStringList registeredNames() const;
    const MessageTable* registeredTable(const QString& name) const;
    // How often a language name was matched afresh against the registered tables.
    int resolutionCount() const { return m_resolutionCount; }

    // Back to the state at process start (no registry, "en_US"); the tables themselves stay built.
    void resetForTests();

private:
    struct Resolution {
        QString name;
        const MessageTable* table;
    };

    const MessageTable* resolve(const QString& name);

    std::optional<QHash<QString, const MessageTable*>> m_tables;
    QString m_currentLanguageName = QStringLiteral("en_US");
    std::optional<Resolution> m_lastResolution;
    int m_resolutionCount = 0;
};

} // namespace velyn::l10n
