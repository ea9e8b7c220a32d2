/*
 * Selects the compiled-in table for a locale name and registers it. `initializeMessages` matches
 * against the list of names first, which builds nothing; the registry then calls back into
 * `findGeneratedMessagesFor`, and `findExact` builds the one table needed. Tables are
 * function-local statics, so their pointers can be kept by the registry.
 */
#include "l10n/message_tables.h"

#include "l10n/generated/message_tables.h"
#include "l10n/message_locale.h"
#include "l10n/message_registry.h"

#include <exception>

namespace velyn::l10n {

const QStringList& tableLanguages() {
    // These names must agree with the branches of `findExact`: a name found only here would match
    // in `initializeMessages` but get no table.
    static const QStringList languages{QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("ru"),
                                       QStringLiteral("zh_CN")};
    return languages;
}

const MessageTable* findExact(const QString& localeName) {
    if (localeName == u"en") {
        // Built when this branch first runs. If the construction throws, the static stays unset
        // and the next call tries again.
        static const MessageTable table(generated::englishMessages());
        return &table;
    }
    if (localeName == u"ja") {
        static const MessageTable table(generated::japaneseMessages());
        return &table;
    }
    if (localeName == u"ru") {
        static const MessageTable table(generated::russianMessages());
        return &table;
    }
    if (localeName == u"zh_CN") {
        static const MessageTable table(generated::simplifiedChineseMessages());
        return &table;
    }
    return nullptr;
}

// Asking this question builds the table as a side effect, so the `findExact` call that follows a
// match returns a finished one.
bool messagesExistFor(const QString& localeName) {
    try {
        return findExact(localeName) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

const MessageTable* findGeneratedMessagesFor(const QString& localeName) {
    const auto match = matchLocaleName(localeName, messagesExistFor);
    return match ? findExact(*match) : nullptr;
}

bool initializeMessages(const QString& localeName) {
    // Every table is compiled into the program, so there is nothing to load before registering one.
    const auto match =
        matchLocaleName(localeName, [](const QString& name) { return tableLanguages().contains(name); });
    if (!match)
        return false;
    MessageRegistry& registry = MessageRegistry::instance();
    registry.create();
    // Registers the matched name, not the requested one: "en_US" registers "en", which the
    // registry later reaches from "en_US" by its language part. "zh_TW" matches nothing, as its
    // language part "zh" is not in the list.
    registry.addLocale(*match, findGeneratedMessagesFor);
    return true;
}

} // namespace velyn::l10n
