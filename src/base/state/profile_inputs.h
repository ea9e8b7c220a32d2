#pragma once

#include "models/profile.h"
#include "models/rule.h"
#include "models/values.h"
#include "state/async_value.h"
#include "state/state_container.h"

#include <QList>
#include <QStringList>

#include <QCoroTask>

// The stored data that derived state depends on: the profiles, the override scripts and each profile's
// added rules. Storage feeds them: it sets the profile list on `profilesProvider`'s notifier, sets the
// script list once loaded and on every change, and makes each `addedRuleStreamProvider` member follow its
// profile's rules (by overriding the family's factory with a notifier that follows the database; the
// member is dropped, and with it that notifier, when nothing watches it).

namespace velyn {

using ProfilesInput = Notifier<QList<Profile>>;
using ScriptsInput = Notifier<AsyncValue<QList<Script>>>;
using AddedRulesInput = Notifier<AsyncValue<QList<Rule>>>;

extern const NotifierProvider<ProfilesInput> profilesProvider;
// Loading until storage has read the scripts.
extern const NotifierProvider<ScriptsInput> scriptsProvider;
// The rules added to one profile, keyed by the profile's identifier; loading until storage has read them.
extern const NotifierFamily<AddedRulesInput, qint64> addedRuleStreamProvider;

// The route rules that apply to every profile, in order. Without storage they live in memory; storage
// makes them follow the database (`buildStorageOverrides`).
class GlobalRulesInput : public Notifier<AsyncValue<QList<Rule>>> {
public:
    GlobalRulesInput()
        : Notifier(AsyncValue<QList<Rule>>::data({})) {}

    // The rules, waiting for the first read when none has come yet.
    virtual QCoro::Task<QList<Rule>> current();
    // Stores exactly these rule lines, in order, each as a new rule; done once stored.
    virtual QCoro::Task<void> setAll(QStringList values);

protected:
    static QList<Rule> newRules(const QStringList& values);
};
extern const NotifierProvider<GlobalRulesInput> globalRulesProvider;

} // namespace velyn
