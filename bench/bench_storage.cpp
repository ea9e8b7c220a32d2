// Storage figures: replacing every rule and link, restoring them, and reading the rules of one profile.

#include "bench_support.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QCoroTask>

#include <benchmark/benchmark.h>

namespace velyn {
namespace bench_storage {

// Times bulk writes and one bulk read against a real database file in a temporary folder. Each
// benchmark function makes its own fixture and blocks on the storage coroutines, so a figure
// covers the work from the call until its result is back. The two writing benchmarks build their
// rows with the clock paused; the reading one fills the database once before its loop.
constexpr int ruleCount = 5000;
constexpr qint64 profileId = 7;

// Takes the path by value so that the coroutine frame holds its own copy, whatever becomes of the
// caller's string.
QCoro::Task<QString> fixedPath(QString path) {
    co_return path;
}

struct Rows {
    QList<Profile> profiles;
    QList<Rule> rules;
    QList<ProfileRuleLink> links;
};

// Rules 1..n, each added to the profile; the same rows with other texts on every second round.
Rows makeRows(int round) {
    Rows rows;
    Profile profile;
    profile.id = profileId;
    profile.label = QStringLiteral("bench");
    profile.autoUpdateDuration = std::chrono::hours(24);
    rows.profiles.append(profile);
    for (qint64 id = 1; id <= ruleCount; ++id) {
        // Ids repeat from round to round while the text alternates: id 12 gives host12-1 in round
        // 1 and host12-0 in round 2, so consecutive rounds never write identical rules.
        rows.rules.append(
            Rule{id, QStringLiteral("DOMAIN-SUFFIX,host%1-%2.example,Proxy").arg(id).arg(round % 2), {}});
        rows.links.append(ProfileRuleLink{profileId, id, RuleScene::added, std::nullopt});
    }
    return rows;
}

template <typename T> T wait(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}
void wait(QCoro::Task<void>&& task) {
    QCoro::waitFor(std::move(task));
}

class StorageFixture {
public:
    StorageFixture()
        : m_database([path = m_dir.filePath(QStringLiteral("database.sqlite"))] { return fixedPath(path); }) {
    }
    Database& database() { return m_database; }

private:
    // Declared before the database, whose initialiser reads it; destruction runs in reverse, so
    // the folder is removed only after the database is gone.
    QTemporaryDir m_dir;
    Database m_database;
};

void replaceAllRulesAndLinks(benchmark::State& state) {
    StorageFixture fixture;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Rows rows = makeRows(++round);
        state.ResumeTiming();
        // Filling the batch counts towards the time, along with running it.
        Batch batch;
        RulesDao::restoreWithBatch(batch, rows.rules, rows.links);
        wait(fixture.database().runBatch(std::move(batch)));
    }
}
BENCHMARK(replaceAllRulesAndLinks)->Unit(benchmark::kMillisecond);

void restoreProfilesRulesAndLinks(benchmark::State& state) {
    StorageFixture fixture;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Rows rows = makeRows(++round);
        state.ResumeTiming();
        wait(fixture.database().restore(rows.profiles, {}, rows.rules, rows.links));
    }
}
BENCHMARK(restoreProfilesRulesAndLinks)->Unit(benchmark::kMillisecond);

void allAddedRulesOfAProfile(benchmark::State& state) {
    StorageFixture fixture;
    const Rows rows = makeRows(0);
    wait(fixture.database().restore(rows.profiles, {}, rows.rules, rows.links));
    // Built once outside the loop, so only running the query and collecting its rows is timed.
    const auto query = fixture.database().rulesDao().allAddedRules(profileId);
    for (auto _ : state) {
        const QList<Rule> rules = wait(fixture.database().get(query));
        // All 5,000 rules are linked to this profile, so another count would mean a different
        // amount of work was timed.
        if (rules.size() != ruleCount)
            state.SkipWithError("wrong number of rules");
    }
}
BENCHMARK(allAddedRulesOfAProfile)->Unit(benchmark::kMillisecond);

VELYN_BENCH_MAIN(int argc, char** argv) {
    return velyn::bench::runWithEventLoop(argc, argv);
}

} // namespace bench_storage
} // namespace velyn
