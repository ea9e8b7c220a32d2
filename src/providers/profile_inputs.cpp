/*
 * Defines the shared provider objects: profiles and scripts are kept, while added rules, keyed by
 * a number, are disposed of automatically.
 */
#include "providers/profile_inputs.h"

namespace velyn {

const NotifierProvider<ProfilesInput> profilesProvider{QStringLiteral("profilesProvider"), Lifetime::kept};
const NotifierProvider<ScriptsInput> scriptsProvider{QStringLiteral("scriptsProvider"), Lifetime::kept};
const NotifierFamily<AddedRulesInput, qint64> addedRuleStreamProvider{
    QStringLiteral("addedRuleStreamProvider"), Lifetime::autoDispose};

} // namespace velyn
