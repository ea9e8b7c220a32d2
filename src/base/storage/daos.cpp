/*
 * Converts between the program's records and table rows, and builds the statements that read and
 * replace profiles, scripts, rules and links. The reads run nothing: they return a Query made of
 * SQL, parameters, table names and a function that maps one row. The batch writers only append to
 * the caller's Batch, so several of them can share one, and ProfilesDao::setAll alone runs a batch
 * itself. Whole tables are replaced by upserting the new rows and then deleting those whose
 * identifier is not in the list; the global rules are instead deleted first and stored anew.
 */
#include "storage/daos.h"

#include "storage/database.h"

#include <chrono>

namespace velyn {

// ---- Conversions ----------------------------------------------------------------------------------------

namespace Conversions {

Profile toProfile(const RawProfile& row) {
    Profile profile;
    profile.id = row.id;
    profile.label = row.label;
    profile.currentGroupName = row.currentGroupName;
    profile.url = row.url;
    profile.lastUpdateDate = row.lastUpdateDate;
    // The column holds a plain count of milliseconds: 90000 becomes a duration of 90 seconds.
    profile.autoUpdateDuration = std::chrono::milliseconds(row.autoUpdateDurationMillis);
    profile.subscriptionInfo = row.subscriptionInfo;
    profile.autoUpdate = row.autoUpdate;
    profile.selectedMap = row.selectedMap;
    profile.unfoldSet = row.unfoldSet;
    profile.overwriteType = row.overwriteType;
    profile.scriptId = row.scriptId;
    profile.order = row.order;
    return profile;
}

ProfilesCompanion toCompanion(const Profile& profile, std::optional<qint64> order) {
    ProfilesCompanion companion;
    companion.id = profile.id;
    companion.label = profile.label;
    companion.currentGroupName = profile.currentGroupName;
    companion.url = profile.url;
    companion.lastUpdateDate = profile.lastUpdateDate;
    companion.overwriteType = profile.overwriteType;
    companion.scriptId = profile.scriptId;
    // duration_cast truncates toward zero: 1.5 ms is stored as 1.
    companion.autoUpdateDurationMillis = static_cast<qint64>(
        std::chrono::duration_cast<std::chrono::milliseconds>(profile.autoUpdateDuration).count());
    companion.subscriptionInfo = profile.subscriptionInfo;
    companion.autoUpdate = profile.autoUpdate;
    companion.selectedMap = profile.selectedMap;
    companion.unfoldSet = profile.unfoldSet;
    // Tests whether an order was given, not its value, so the order 0 of the first profile in a
    // list is used and does not fall back to the profile's own.
    companion.order = order ? order : profile.order;
    return companion;
}

Script toScript(const RawScript& row) {
    return Script{row.id, row.label, row.lastUpdateTime};
}

ScriptsCompanion toCompanion(const Script& script) {
    ScriptsCompanion companion;
    companion.id = script.id;
    companion.label = script.label;
    companion.lastUpdateTime = script.lastUpdateTime;
    return companion;
}

// The order belongs to the link and not to the rule's row, so it has to be passed in by a query
// that selected it.
Rule toRule(const RawRule& row, std::optional<QString> order) {
    return Rule{row.id, row.value, std::move(order)};
}

RulesCompanion toCompanion(const Rule& rule) {
    RulesCompanion companion;
    companion.id = rule.id;
    companion.value = rule.value;
    return companion;
}

ProfileRuleLinksCompanion toCompanion(const ProfileRuleLink& link) {
    ProfileRuleLinksCompanion companion;
    // The identifier is derived from the link itself, so storing an equal link again meets the
    // same row. restoreWithBatch relies on the same key to tell which rows to keep.
    companion.id = link.key();
    companion.profileId = link.profileId;
    companion.ruleId = link.ruleId;
    companion.scene = link.scene;
    // Assigns an empty inner optional, so that the column counts as present and is written as
    // NULL; an unset column would be left out of the upsert. With equal NULL orders, the rule
    // queries fall back to the rowid.
    companion.order = std::optional<QString>();
    return companion;
}

} // namespace Conversions

namespace {

const QString idColumn = QStringLiteral("id");

// Builds the condition for deleting stale rows after an upsert. `key` must give exactly the value
// that the companion stores in the "id" column; otherwise the delete would also remove rows that
// were just written.
template <typename T, typename Key> Condition idNotAmong(const QList<T>& items, Key key) {
    QList<SqlValue> ids;
    ids.reserve(items.size());
    for (const T& item : items)
        ids.append(key(item));
    return Condition::notIn(idColumn, ids);
}

} // namespace

// ---- Profiles -------------------------------------------------------------------------------------------

Query<Profile> ProfilesDao::all() const {
    // SQLite sorts NULL first in ascending order, hence NULLS LAST: orders 1, NULL and 0 come out
    // as 0, 1, NULL. The identifier settles ties, so that equal orders give a stable list.
    return {{QStringLiteral(R"(SELECT * FROM "profiles" ORDER BY "order" ASC NULLS LAST, "id" ASC)"), {}},
            {Schema::profiles().name},
            [](const SqlRow& row) { return Conversions::toProfile(RowReader::profile(row)); }};
}

QCoro::Task<void> ProfilesDao::setAll(const QList<Profile>& profiles) const {
    Batch batch;
    setAllWithBatch(batch, profiles);
    return m_database.runBatch(std::move(batch));
}

void ProfilesDao::setAllWithBatch(Batch& batch, const QList<Profile>& profiles) {
    QList<ColumnValues> rows;
    rows.reserve(profiles.size());
    // The position replaces whatever order the profile carried: a list A, B, C is stored with the
    // orders 0, 1 and 2.
    for (qsizetype i = 0; i < profiles.size(); ++i)
        rows.append(Conversions::toCompanion(profiles[i], static_cast<qint64>(i)).columns());
    Database::setAll(batch, Schema::profiles(), rows,
                     idNotAmong(profiles, [](const Profile& profile) { return SqlValue(profile.id); }));
}

void ProfilesDao::putAllWithBatch(Batch& batch, const QList<ProfilesCompanion>& companions) {
    for (const ProfilesCompanion& companion : companions)
        batch.upsert(Schema::profiles(), companion.columns());
}

// ---- Scripts --------------------------------------------------------------------------------------------

Query<Script> ScriptsDao::all() const {
    // Without an ORDER BY, SQL promises no particular order, so callers must not depend on one.
    return {{QStringLiteral(R"(SELECT * FROM "scripts")"), {}},
            {Schema::scripts().name},
            [](const SqlRow& row) { return Conversions::toScript(RowReader::script(row)); }};
}

void ScriptsDao::setAllWithBatch(Batch& batch, const QList<Script>& scripts) {
    QList<ColumnValues> rows;
    rows.reserve(scripts.size());
    for (const Script& script : scripts)
        rows.append(Conversions::toCompanion(script).columns());
    Database::setAll(batch, Schema::scripts(), rows,
                     idNotAmong(scripts, [](const Script& script) { return SqlValue(script.id); }));
}

// ---- Rules ----------------------------------------------------------------------------------------------

Query<Rule> RulesDao::allAddedRules(qint64 profileId) const {
    // Links of every profile come first (the CASE gives them 1, the others NULL, which sorts last when
    // descending), then by the links' own order. Links equal on both keys keep the order in which they were
    // first stored, so that the result does not depend on the query plan.
    static const QString sql = QStringLiteral(
        R"(SELECT "rules"."id" AS "rules.id", "rules"."value" AS "rules.value", )"
        R"("profile_rule_mapping"."order" AS "profile_rule_mapping.order" )"
        R"(FROM "rules" INNER JOIN "profile_rule_mapping" ON "profile_rule_mapping"."rule_id" = "rules"."id" )"
        R"(WHERE ("profile_rule_mapping"."profile_id" IS NULL )"
        R"(OR ("profile_rule_mapping"."profile_id" = ? AND "profile_rule_mapping"."scene" = ?)) )"
        R"(AND "profile_rule_mapping"."rule_id" NOT IN )"
        R"((SELECT "rule_id" FROM "profile_rule_mapping" WHERE "profile_id" = ? AND "scene" = ?) )"
        R"(ORDER BY CASE WHEN "profile_rule_mapping"."profile_id" IS NULL THEN 1 ELSE NULL END DESC, )"
        R"("profile_rule_mapping"."order" DESC, "profile_rule_mapping"."rowid" ASC)");
    // Example for profile 7: rules 1 and 3 are linked to every profile, rule 2 is added to profile
    // 7, and a disabled link names rule 3. The subquery drops rule 3, the disabled link itself
    // fails the scene test, and the result is 1, then 2. The join gives one row per matching link.
    const QString added = StoredForm::enumToSql(RuleScene::added);
    const QString disabled = StoredForm::enumToSql(RuleScene::disabled);
    // The values fill the question marks in textual order: profile and scene of the WHERE clause,
    // then profile and scene of the subquery.
    return {{sql, {profileId, added, profileId, disabled}},
            {Schema::rules().name, Schema::profileRuleLinks().name},
            [](const SqlRow& row) {
                // A NULL order must become nullopt, so that it stays distinct from an order that
                // is an empty text.
                const SqlValue& order = row[u"profile_rule_mapping.order"];
                return Conversions::toRule(RowReader::rule(row, QStringLiteral("rules.")),
                                           std::holds_alternative<std::nullptr_t>(order)
                                               ? std::nullopt
                                               : std::optional<QString>(sqlValueText(order)));
            }};
}

// Ignores the switches of single profiles, so a rule that one profile disabled is still listed.
// The link's order only sorts and is not selected, so the rules come back without one.
Query<Rule> RulesDao::globalRules() const {
    static const QString sql = QStringLiteral(
        R"(SELECT "rules"."id" AS "rules.id", "rules"."value" AS "rules.value" )"
        R"(FROM "rules" INNER JOIN "profile_rule_mapping" ON "profile_rule_mapping"."rule_id" = "rules"."id" )"
        R"(WHERE "profile_rule_mapping"."profile_id" IS NULL )"
        R"(ORDER BY "profile_rule_mapping"."order" DESC, "profile_rule_mapping"."rowid" ASC)");
    return {{sql, {}},
            {Schema::rules().name, Schema::profileRuleLinks().name},
            [](const SqlRow& row) { return Conversions::toRule(RowReader::rule(row, QStringLiteral("rules."))); }};
}

// Example: the links of A, B and one profile's rule have the rowids 1, 2 and 5, and the new list
// is B, A. After the removal the new links get 6 and 7, so globalRules gives B before A.
void RulesDao::setGlobalRulesWithBatch(Batch& batch, const QList<Rule>& rules) {
    // The old rows go first, so the new links are stored after every older row and keep the list's order.
    batch.remove(Schema::rules(),
                 Condition{QStringLiteral(R"("id" IN (SELECT "rule_id" FROM "profile_rule_mapping" )"
                                          R"(WHERE "profile_id" IS NULL))"),
                           {}});
    // Must follow the removal of the rules, whose condition finds them through these links. With
    // the links gone first, it would match nothing and the old rules would stay behind.
    batch.remove(Schema::profileRuleLinks(), Condition{QStringLiteral(R"("profile_id" IS NULL)"), {}});
    for (const Rule& rule : rules) {
        batch.upsert(Schema::rules(), Conversions::toCompanion(rule).columns());
        // The link names no profile, so its profile_id is NULL, which is how the queries above
        // recognise a rule for every profile.
        batch.upsert(Schema::profileRuleLinks(),
                     Conversions::toCompanion(ProfileRuleLink{std::nullopt, rule.id, std::nullopt, std::nullopt})
                         .columns());
    }
}

// Both tables are replaced whole, including the links of single profiles, unlike in
// setGlobalRulesWithBatch. The rules are written before the links that refer to them.
void RulesDao::restoreWithBatch(Batch& batch, const QList<Rule>& rules, const QList<ProfileRuleLink>& links) {
    QList<ColumnValues> ruleRows;
    ruleRows.reserve(rules.size());
    for (const Rule& rule : rules)
        ruleRows.append(Conversions::toCompanion(rule).columns());
    Database::setAll(batch, Schema::rules(), ruleRows,
                     idNotAmong(rules, [](const Rule& rule) { return SqlValue(rule.id); }));

    QList<ColumnValues> linkRows;
    linkRows.reserve(links.size());
    for (const ProfileRuleLink& link : links)
        linkRows.append(Conversions::toCompanion(link).columns());
    // Links are compared by key(), the value that toCompanion stored as their identifier.
    Database::setAll(batch, Schema::profileRuleLinks(), linkRows,
                     idNotAmong(links, [](const ProfileRuleLink& link) { return SqlValue(link.key()); }));
}

} // namespace velyn
