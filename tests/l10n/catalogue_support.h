/*
 * Shared ground for the catalogue tests: a fixture that resets the process-wide catalogue around
 * each test, short ways to load a language or reach a table, and a list of callable probes for the
 * accessors. The probes are generated from the same message lists that the VELYN_L10N macros
 * supply, so a message added there is probed without any change here. Tests run them all and
 * compare texts or keys between languages.
 */
#pragma once

#include "l10n/app_localizations.h"
#include "l10n/message_registry.h"
#include "l10n/message_tables.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velyn::test {

// Takes the country before the script, as most callers give only a country; MessageLocale itself
// is filled as language, script, country.
inline MessageLocale localeOf(const QString& language, std::optional<QString> country = std::nullopt,
                              std::optional<QString> script = std::nullopt) {
    return MessageLocale{language, std::move(script), std::move(country)};
}

// Every test starts from the catalogue's state at process start: no language loaded, "en_US" current.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { AppLocalizations::resetForTests(); }
    // Resetting afterwards as well keeps a loaded language from leaking into tests that don't use
    // this fixture.
    void TearDown() override { AppLocalizations::resetForTests(); }

    static AppLocalizations load(const QString& language, std::optional<QString> country = std::nullopt,
                                 std::optional<QString> script = std::nullopt) {
        return AppLocalizations::load(localeOf(language, std::move(country), std::move(script)));
    }
    static l10n::MessageRegistry& registry() { return l10n::MessageRegistry::instance(); }
    // Asks the tables directly instead of the registry, so a test can read the English table while
    // another language is current.
    static const l10n::MessageTable* table(const char* language) {
        return l10n::findExact(QString::fromLatin1(language));
    }
};

// One accessor of the catalogue, called with a fixed sample argument where it takes one.
struct AccessorProbe {
    QString key;
    std::function<QString(const AppLocalizations&)> call;
};

// Being at namespace scope, this can be used inside the probe lambdas below without a capture.
inline const QString kSampleLabel = QStringLiteral("Port");
// Five takes the "other" form in English and "many" in Russian; a test that needs the singular
// must pass its own count.
inline constexpr qint64 kSampleCount = 5;

inline std::vector<AccessorProbe> allAccessors() {
    std::vector<AccessorProbe> probes;
// The name serves both as the key text, through #name, and as the method called, so a probe's key
// can't drift from its accessor.
#define VELYN_PROBE_PLAIN(name, english)                                                                     \
    probes.push_back({QStringLiteral(#name), [](const AppLocalizations& l) { return l.name(); }});
#define VELYN_PROBE_LABEL(name, english)                                                                     \
    probes.push_back({QStringLiteral(#name), [](const AppLocalizations& l) { return l.name(kSampleLabel); }});
#define VELYN_PROBE_COUNT(name, english)                                                                     \
    probes.push_back({QStringLiteral(#name), [](const AppLocalizations& l) { return l.name(kSampleCount); }});
// A plural message brings two texts, but its accessor is called like any counting one, so only the
// name matters.
#define VELYN_PROBE_PLURAL(name, one, other) VELYN_PROBE_COUNT(name, other)
    // Each list macro applies the given probe macro to its messages. The helpers are undefined
    // afterwards so that they don't reach files including this header.
    VELYN_L10N_PLAIN_MESSAGES(VELYN_PROBE_PLAIN)
    VELYN_L10N_LABEL_MESSAGES(VELYN_PROBE_LABEL)
    VELYN_L10N_COUNT_MESSAGES(VELYN_PROBE_COUNT)
    VELYN_L10N_PLURAL_MESSAGES(VELYN_PROBE_PLURAL)
#undef VELYN_PROBE_PLAIN
#undef VELYN_PROBE_LABEL
#undef VELYN_PROBE_COUNT
#undef VELYN_PROBE_PLURAL
    return probes;
}

// The keys the program looks up: one per accessor, plus the outbound modes looked up by their own text.
inline QStringList lookedUpKeys() {
    QStringList keys;
    for (const AccessorProbe& probe : allAccessors())
        keys << probe.key;
    // These two are read with lookupText and have no accessor, so the lists above don't yield
    // them.
    keys << QStringLiteral("global") << QStringLiteral("direct");
    return keys;
}

} // namespace velyn::test
