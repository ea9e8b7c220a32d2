// The latency test over a stand-in host: what each node's test records and when, how groups resolve to
// the node that answers, and that a node without an answer costs only its own wait.

#include "services/latency_test.h"

#include "common/completer.h"
#include "common/future_ext.h"
#include "common/turn_budget.h"

#include "quick_connect_support.h"
#include "support/async.h"

#include <QCoroTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace velyn {
namespace {

using namespace std::chrono_literals;
using test::node;
using test::nodesGroup;

const QString kTestUrl = QStringLiteral("https://test.example/204");
const QString kGroupUrl = QStringLiteral("https://group.example/204");

// Answers after a per-node time (none: never), and records every call in order.
class FakeHost final : public LatencyTestHost {
public:
    QList<Group> groupList;
    OrderedMap<QString, QString> selections;
    std::map<QString, std::chrono::milliseconds> answerAfter; // missing: at once
    std::map<QString, qint64> values;
    QSet<QString> silent; // never answer: their tests end with their wait, when the test says it is over
    QSet<QString> gated; // answer all together, when the gate opens
    QSet<QString> failing;
    QStringList asked;
    QList<std::chrono::milliseconds> waits; // the wait each test was asked with
    QList<Delay> recorded;
    int stores = 0;
    QList<qsizetype> markStoreSizes; // the sizes of the hand-overs of "being tested" marks only
    std::chrono::microseconds storeCostPerDelay{0}; // what storing costs the main thread, per result
    int sortRequests = 0;
    QList<qsizetype> expectedTests; // what the run announced, each time
    qsizetype askedWhenExpected = -1;

    // Left waiting, the silent nodes' tests would still be pending when the process ends.
    ~FakeHost() override { m_waitsOver.safeCompleter(); }

    QList<Group> groups() const override { return groupList; }
    OrderedMap<QString, QString> selectedMap() const override { return selections; }
    QString testUrl() const override { return kTestUrl; }
    // As the core's transport does: the answer, or a delay of 0 once the test's wait has passed.
    QCoro::Task<Delay> getDelay(QString url, QString proxyName, std::chrono::milliseconds answerWait) override {
        asked << proxyName;
        waits << answerWait;
        if (silent.contains(proxyName))
            return unansweredOnceTheWaitIsOver(std::move(url), std::move(proxyName));
        TimeoutOptions<Delay> wait;
        wait.timeout = answerWait;
        wait.onTimeout = [proxyName, url] { return Delay{proxyName, url, 0}; };
        return withTimeout(answer(std::move(url), std::move(proxyName)), std::move(wait));
    }
    void setDelays(const QList<Delay>& delays) override {
        ++stores;
        if (std::all_of(delays.cbegin(), delays.cend(), [](const Delay& d) { return d.value == 0; }))
            markStoreSizes << delays.size();
        QElapsedTimer storing;
        storing.start();
        while (storing.nsecsElapsed() < storeCostPerDelay.count() * 1000 * delays.size()) {
        }
        for (const Delay& delay : delays)
            recorded << delay;
    }
    void addSortNum() override { ++sortRequests; }
    void expectTests(qsizetype count) override {
        expectedTests << count;
        askedWhenExpected = asked.size();
    }
    void openGate() { m_gate.complete(); }
    // The wait of every silent node's test passes now.
    void endWaits() { m_waitsOver.complete(); }

private:
    QCoro::Task<Delay> answer(QString url, QString proxyName) {
        if (gated.contains(proxyName)) {
            const Completer<void> gate = m_gate;
            co_await gate;
        }
        const auto wait = answerAfter.find(proxyName);
        if (wait != answerAfter.end()) {
            QCoro::Task<> pause = QCoro::sleepFor(wait->second);
            co_await std::move(pause);
        }
        if (failing.contains(proxyName))
            throw std::runtime_error("the core went away");
        const auto value = values.find(proxyName);
        co_return Delay{proxyName, url, value == values.end() ? -1 : value->second};
    }

    // As the core's transport does once a test's wait has passed: a delay of 0. Nothing of the host is touched
    // after the wait.
    QCoro::Task<Delay> unansweredOnceTheWaitIsOver(QString url, QString proxyName) {
        const Completer<void> over = m_waitsOver;
        co_await over;
        co_return Delay{proxyName, url, 0};
    }

    Completer<void> m_waitsOver;
    Completer<void> m_gate;
};

QList<Proxy> nodes(std::initializer_list<const char*> names) {
    QList<Proxy> list;
    for (const char* n : names)
        list.append(node(n));
    return list;
}

TEST(LatencyTest, EachDistinctNodeShowsAsTestedThenGetsItsResult) {
    FakeHost host;
    host.values = {{"HK 01", 80}, {"JP 01", 120}};
    host.answerAfter = {{"HK 01", 5ms}, {"JP 01", 10ms}};
    test::await(delayTest(nodes({"HK 01", "JP 01", "HK 01"}), host));
    EXPECT_EQ(host.asked, (QStringList{"HK 01", "JP 01"}));
    // Room for the tests is made once, for the distinct nodes, before the first one starts.
    EXPECT_EQ(host.expectedTests, QList<qsizetype>{2});
    EXPECT_EQ(host.askedWhenExpected, 0);
    // All tests start before the first answer arrives: both "testing" marks come first.
    EXPECT_EQ(host.recorded, (QList<Delay>{{"HK 01", kTestUrl, 0},
                                           {"JP 01", kTestUrl, 0},
                                           {"HK 01", kTestUrl, 80},
                                           {"JP 01", kTestUrl, 120}}));
    EXPECT_EQ(host.sortRequests, 1);
}

TEST(LatencyTest, TheRecordsOfOneTurnReachTheHostAsOneStore) {
    FakeHost host;
    QList<Proxy> list;
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("node %1").arg(i);
        list.append(node(name));
        host.values[name] = 10 + i;
        host.gated.insert(name);
    }
    // One start slice for all forty, however slowly a loaded machine starts them.
    LatencyTestOptions options;
    options.startSlice = std::chrono::hours(1);
    QCoro::Task<void> run = delayTest(list, host, options);
    // All forty tests start in the call's first turn; their marks wait for the end of it.
    EXPECT_TRUE(host.recorded.isEmpty());
    ASSERT_TRUE(test::spinUntil([&] { return host.stores == 1; }));
    EXPECT_EQ(host.recorded.size(), 40);
    host.openGate(); // forty answers in one turn
    test::await(std::move(run));
    EXPECT_EQ(host.stores, 2);
    ASSERT_EQ(host.recorded.size(), 80);
    EXPECT_EQ(host.recorded[0], (Delay{"node 0", kTestUrl, 0}));
    EXPECT_EQ(host.recorded[40], (Delay{"node 0", kTestUrl, 10}));
    EXPECT_EQ(host.recorded[79], (Delay{"node 39", kTestUrl, 49}));
    EXPECT_EQ(host.sortRequests, 1);
}

TEST(LatencyTest, AnEmptyListDoesNothing) {
    FakeHost host;
    test::await(delayTest({}, host));
    EXPECT_TRUE(host.recorded.isEmpty());
    EXPECT_EQ(host.sortRequests, 0);
}

TEST(LatencyTest, AGroupIsTestedThroughItsSelectionUnderItsOwnTestAddress) {
    FakeHost host;
    Group asia = nodesGroup("Asia", GroupType::Selector, {"HK 01", "JP 01"});
    asia.testUrl = kGroupUrl;
    Group blank = nodesGroup("Blank", GroupType::Selector, {"SG 01"});
    blank.testUrl = QStringLiteral("  ");
    host.groupList = {asia, blank};
    host.selections.insert("Asia", "JP 01");
    host.selections.insert("Blank", "SG 01");
    host.values = {{"JP 01", 70}, {"SG 01", 90}};
    test::await(delayTest(nodes({"Asia", "Blank"}), host));
    EXPECT_EQ(host.asked, (QStringList{"JP 01", "SG 01"}));
    EXPECT_TRUE(host.recorded.contains(Delay{"JP 01", kGroupUrl, 70}));
    // A blank group address falls back to the configured one.
    EXPECT_TRUE(host.recorded.contains(Delay{"SG 01", kTestUrl, 90}));
}

TEST(LatencyTest, ANodeWithoutAnAnswerCostsOnlyItsOwnWait) {
    FakeHost host;
    QList<Proxy> list;
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("node %1").arg(i);
        list.append(node(name));
        host.values[name] = 40 + i;
    }
    host.silent = {"node 0", "node 5"}; // one at the head of each batch
    const auto answered = [&] {
        return std::count_if(host.recorded.cbegin(), host.recorded.cend(),
                             [](const Delay& delay) { return delay.value != 0; });
    };

    LatencyTestOptions options;
    options.batchSize = 5;
    options.answerWait = std::chrono::hours(1);
    QCoro::Task<void> run = delayTest(list, host, options);

    // Every test started at once, whatever the batches, each with the run's wait: the answering nodes of
    // both batches land while the silent ones still wait.
    ASSERT_TRUE(test::spinUntil([&] { return answered() == 8; })) << "a batch waited for the one before";
    EXPECT_EQ(host.asked.size(), 10);
    EXPECT_EQ(host.waits, QList<std::chrono::milliseconds>(10, std::chrono::hours(1)));
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9})
        EXPECT_TRUE(host.recorded.contains(Delay{QStringLiteral("node %1").arg(i), kTestUrl, 40 + i})) << i;
    EXPECT_FALSE(run.isReady()) << "the run ended before the silent nodes' wait";

    // The silent nodes count as unanswered (0) once their wait is over; the run ends with that one wait,
    // not one wait per batch.
    host.endWaits();
    ASSERT_TRUE(test::finishes(std::move(run)));
    EXPECT_EQ(std::count(host.recorded.cbegin(), host.recorded.cend(), Delay{"node 0", kTestUrl, 0}), 2)
        << "its mark, then its result";
    EXPECT_EQ(std::count(host.recorded.cbegin(), host.recorded.cend(), Delay{"node 5", kTestUrl, 0}), 2);
    EXPECT_EQ(host.sortRequests, 1);
}

TEST(LatencyTest, TheMarksOfASliceAreNoMoreThanItsTurnCanStore) {
    FakeHost host;
    // A store that takes 50 us per result: a turn's budget stores no more than this many.
    host.storeCostPerDelay = 50us;
    const qsizetype perBudget = std::chrono::microseconds(TurnBudget::kLength).count() / 50;
    QList<Proxy> list;
    for (int i = 0; i < 4 * perBudget; ++i) {
        const QString name = QStringLiteral("node %1").arg(i);
        list.append(node(name));
        host.values[name] = 40;
    }
    test::await(delayTest(list, host));
    EXPECT_EQ(host.recorded.size(), 2 * list.size());
    // The first hand-over, a small one, learns what a mark costs; every later one fits the turn.
    ASSERT_GE(host.markStoreSizes.size(), 4);
    for (const qsizetype size : std::as_const(host.markStoreSizes))
        EXPECT_LE(size, perBudget);
}

TEST(LatencyTest, AFailedTestFailsTheRunOnceItsBatchIsDone) {
    FakeHost host;
    host.values = {{"A", 10}, {"B", 20}, {"C", 30}};
    host.failing = {"A"};
    host.answerAfter = {{"A", 5ms}, {"B", 60ms}};
    LatencyTestOptions options;
    options.batchSize = 2;
    EXPECT_THROW(test::await(delayTest(nodes({"A", "B", "C"}), host, options)), std::runtime_error);
    // "B", in the same batch, had finished; no re-sort is asked for.
    EXPECT_TRUE(host.recorded.contains(Delay{"B", kTestUrl, 20}));
    EXPECT_EQ(host.sortRequests, 0);
}

} // namespace
} // namespace velyn
