/*
 * Defines the stored inputs for profiles, scripts and rules, and keeps the global rules in memory
 * for a container without storage.
 */
#include "state/profile_inputs.h"

#include "common/identifiers.h"

namespace velyn {

const NotifierProvider<ProfilesInput> profilesProvider{QStringLiteral("profilesProvider"), Lifetime::kept};
const NotifierProvider<ScriptsInput> scriptsProvider{QStringLiteral("scriptsProvider"), Lifetime::kept};
const NotifierFamily<AddedRulesInput, qint64> addedRuleStreamProvider{
    QStringLiteral("addedRuleStreamProvider"), Lifetime::autoDispose};
// `GlobalRulesInput` cannot be constructed from a state, so it needs a factory.
const NotifierProvider<GlobalRulesInput> globalRulesProvider{
    QStringLiteral("globalRulesProvider"), Lifetime::kept,
    [](ProviderContainer&) { return std::make_unique<GlobalRulesInput>(); }};

// Does not wait: a state without a value yields an empty list.
QCoro::Task<QList<Rule>> GlobalRulesInput::current() {
    co_return state().value.value_or(QList<Rule>{});
}

QCoro::Task<void> GlobalRulesInput::setAll(QStringList values) {
    setState(AsyncValue<QList<Rule>>::data(newRules(values)));
    co_return;
}

// Asks for an identifier per line, so equal lines become separate rules.
QList<Rule> GlobalRulesInput::newRules(const QStringList& values) {
    QList<Rule> rules;
    rules.reserve(values.size());
    for (const QString& value : values)
        rules.append(Rule{snowflake().id(), value, std::nullopt});
    return rules;
}

} // namespace velyn
