/*
 * Maps language names to message tables and answers requests in the current language. Tables enter
 * through `addLocale`; `lookup` then resolves the current name to a table, finds the entry and
 * evaluates it, or hands back the request's default. The last resolution is remembered, so
 * repeated lookups in one language skip the name matching. The registry stores plain pointers and
 * does not own the tables, which must outlive it.
 */
#include "l10n/message_registry.h"

#include "l10n/message_locale.h"

namespace velyn::l10n {

MessageRegistry& MessageRegistry::instance() {
    static MessageRegistry registry;
    return registry;
}

void MessageRegistry::create() {
    if (!m_tables)
        m_tables.emplace();
}

bool MessageRegistry::isRegistered(const QString& name) const {
    return m_tables && m_tables->contains(name);
}

// When `finder` yields nothing, no name is added, though the registry itself then exists. A name
// that is already registered keeps its table.
void MessageRegistry::addLocale(const QString& name, TableFinder finder) {
    create();
    if (isRegistered(name))
        return;
    const QString canonical = canonicalLocaleName(name);
    const MessageTable* table = finder(canonical);
    if (!table)
        return;
    m_tables->insert(name, table);
    m_tables->insert(canonical, table);
    // A remembered resolution may have found no table where this one now answers.
    m_lastResolution.reset();
}

// The remembered result is compared by name, so switching the language needs no reset. A null
// table is remembered as well. With only "en" registered, "en_US" fails twice and then matches
// through its language part.
const MessageTable* MessageRegistry::resolve(const QString& name) {
    if (m_lastResolution && m_lastResolution->name == name)
        return m_lastResolution->table;
    ++m_resolutionCount;
    const auto match =
        matchLocaleName(name, [this](const QString& candidate) { return isRegistered(candidate); });
    const MessageTable* table = match ? m_tables->value(*match) : nullptr;
    m_lastResolution = Resolution{name, table};
    return table;
}

const MessageTable* MessageRegistry::currentTable() {
    // Returns before `resolve`, so nothing is remembered or counted while there is no registry.
    if (!m_tables)
        return nullptr;
    return resolve(m_currentLanguageName);
}

std::optional<QString> MessageRegistry::lookup(const MessageRequest& request) {
    const QString key = request.key.isEmpty() ? request.englishDefault.value_or(QString()) : request.key;
    const MessageTable* table = currentTable();
    const MessageEntry* entry = table ? table->find(key) : nullptr;
    // A message that needs an argument cannot answer a request that brings none.
    if (!entry || (entry->takesArgument() && !request.argument.isValid()))
        return request.englishDefault;
    // A fixed text ignores an argument it is given. A plural message throws when the argument is
    // not numeric.
    return entry->evaluate(request.argument, m_currentLanguageName);
}

QStringList MessageRegistry::registeredNames() const {
    return m_tables ? m_tables->keys() : QStringList();
}

// Looks up the exact name only, without trying its canonical form or language part.
const MessageTable* MessageRegistry::registeredTable(const QString& name) const {
    return m_tables ? m_tables->value(name) : nullptr;
}

void MessageRegistry::resetForTests() {
    *this = MessageRegistry();
}

} // namespace velyn::l10n
