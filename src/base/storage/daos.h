#pragma once

#include "models/profile.h"
#include "models/rule.h"
#include "models/values.h"
#include "storage/query.h"
#include "storage/tables.h"

#include <QCoroTask>

namespace velyn {

class Database;

// Conversions between the program's records and the stored rows and companions.
namespace Conversions {
Profile toProfile(const RawProfile& row);
// Every column present; `order` is the given order, or the profile's own when none is given.
ProfilesCompanion toCompanion(const Profile& profile, std::optional<qint64> order = std::nullopt);
Script toScript(const RawScript& row);
ScriptsCompanion toCompanion(const Script& script);
Rule toRule(const RawRule& row, std::optional<QString> order = std::nullopt);
// The rule's order is not stored.
RulesCompanion toCompanion(const Rule& rule);
// Stored under the link's key; its order is written NULL.
ProfileRuleLinksCompanion toCompanion(const ProfileRuleLink& link);
} // namespace Conversions

class ProfilesDao {
public:
    explicit ProfilesDao(Database& database)
        : m_database(database) {}

    // Every profile, by "order" with the unordered ones last, then by identifier.
    Query<Profile> all() const;
    // Replaces every stored profile by the list, each with its place in the list as its order; one batch.
    QCoro::Task<void> setAll(const QList<Profile>& profiles) const;
    static void setAllWithBatch(Batch& batch, const QList<Profile>& profiles);
    // Upserts each companion, in order; deletes nothing.
    static void putAllWithBatch(Batch& batch, const QList<ProfilesCompanion>& companions);

private:
    Database& m_database;
};

class ScriptsDao {
public:
    // Every script, in the store's order.
    Query<Script> all() const;
    // Upserts each script, in order, then deletes every script that the list does not hold.
    static void setAllWithBatch(Batch& batch, const QList<Script>& scripts);
};

class RulesDao {
public:
    // The rules that apply to the profile: those linked to every profile first, then those added to it,
    // less the rules that it switched off.
    Query<Rule> allAddedRules(qint64 profileId) const;
    // The rules linked to every profile, in the order they were stored.
    Query<Rule> globalRules() const;
    // The rules linked to every profile become exactly `rules`, stored anew in list order; the rules and
    // links of single profiles stay as they are.
    static void setGlobalRulesWithBatch(Batch& batch, const QList<Rule>& rules);
    // The rules and links become exactly the given ones.
    static void restoreWithBatch(Batch& batch, const QList<Rule>& rules, const QList<ProfileRuleLink>& links);
};

} // namespace velyn
