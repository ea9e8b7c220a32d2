#include "state/storage_overrides.h"

#include "state/database_providers.h"
#include "state/profile_inputs.h"
#include "storage/database.h"

namespace velyn {

namespace {

// The rules that apply to one profile, loading until the first result and following every later one; a
// failed reload keeps the rules it had.
class StoredAddedRules final : public AddedRulesInput {
public:
    StoredAddedRules(Database& database, qint64 profileId)
        : m_stream(database.connection(), database.rulesDao().allAddedRules(profileId),
                   [this](const QueryResult<Rule>& result) {
                       if (result.error)
                           setState(AsyncValue<QList<Rule>>::failed(result.error, state().value));
                       else
                           setState(AsyncValue<QList<Rule>>::data(result.values.value_or(QList<Rule>{})));
                   }) {}

private:
    QueryStream<Rule> m_stream;
};

// The rules of every profile as the database holds them; a write changes the list once it is stored.
class StoredGlobalRules final : public GlobalRulesInput {
public:
    explicit StoredGlobalRules(Database& database)
        : m_database(database)
        , m_stream(database.connection(), database.rulesDao().globalRules(),
                   [this](const QueryResult<Rule>& result) {
                       if (result.error)
                           setState(AsyncValue<QList<Rule>>::failed(result.error, state().value));
                       else
                           setState(AsyncValue<QList<Rule>>::data(result.values.value_or(QList<Rule>{})));
                   }) {
        setState(AsyncValue<QList<Rule>>::loading());
    }

    QCoro::Task<QList<Rule>> current() override {
        if (state().value)
            co_return *state().value;
        co_return co_await m_stream.first();
    }

    QCoro::Task<void> setAll(QStringList values) override {
        const QList<Rule> rules = newRules(values);
        Batch batch;
        RulesDao::setGlobalRulesWithBatch(batch, rules);
        co_await m_database.runBatch(std::move(batch));
        // Stored: the list is the new one now; the database's own read confirms it a moment later.
        setState(AsyncValue<QList<Rule>>::data(rules));
    }

private:
    Database& m_database;
    QueryStream<Rule> m_stream;
};

} // namespace

std::vector<Override> buildStorageOverrides(Database& database) {
    return {
        profilesProvider.overrideWith([&database](ProviderContainer&) -> std::unique_ptr<ProfilesInput> {
            return std::make_unique<Profiles>(database);
        }),
        scriptsProvider.overrideWith([&database](ProviderContainer&) -> std::unique_ptr<ScriptsInput> {
            return std::make_unique<Scripts>(database);
        }),
        addedRuleStreamProvider.overrideWith(
            [&database](ProviderContainer&, const qint64& profileId) -> std::unique_ptr<AddedRulesInput> {
                return std::make_unique<StoredAddedRules>(database, profileId);
            }),
        globalRulesProvider.overrideWith([&database](ProviderContainer&) -> std::unique_ptr<GlobalRulesInput> {
            return std::make_unique<StoredGlobalRules>(database);
        }),
    };
}

} // namespace velyn
