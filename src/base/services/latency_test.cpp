#include "services/latency_test.h"

#include "common/turn_budget.h"
#include "core/core_controller.h"
#include "core/delay_batch.h"
#include "models/view_state.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace velyn {

namespace {

// A node to test: the node that really answers for a name, and the address it is tested under.
struct NodeUnderTest {
    QString node;
    QString url;
};

std::optional<NodeUnderTest> resolve(const QString& name, const QList<Group>& groups,
                                     const OrderedMap<QString, QString>& selectedMap, const QString& fallbackUrl) {
    const SelectedProxyState resolved = computeRealSelectedProxyState(name, groups, selectedMap);
    if (resolved.proxyName.isEmpty())
        return std::nullopt;
    const QString url =
        resolved.testUrl && !resolved.testUrl->trimmed().isEmpty() ? *resolved.testUrl : fallbackUrl;
    return NodeUnderTest{resolved.proxyName, url};
}

// When the starting of tests gives the event loop a turn: once the turn's shared budget (or the given share
// of it) is spent, or after a slice of its own length when one is set. Every slice takes one step at least.
class StartSlice {
public:
    explicit StartSlice(std::optional<std::chrono::milliseconds> length)
        : m_length(length) {
        m_clock.start();
    }
    bool over(double budgetShare = 1.0) {
        if (m_steps++ == 0)
            return false;
        return m_length ? m_clock.elapsed() >= m_length->count()
                        : TurnBudget::forThisThread().spent(budgetShare);
    }
    void restart() {
        m_clock.restart();
        m_steps = 0;
    }

private:
    std::optional<std::chrono::milliseconds> m_length;
    QElapsedTimer m_clock;
    int m_steps = 0;
};

// The hand-over of the "being tested" marks that a slice has kept, in the slice's own turn. What it costs
// per mark grows with the store (a store of thousands copies more for each change than resolving a node
// costs), so it is measured at each hand-over: the slice leaves itself the share of the turn's budget that
// the marks it keeps are expected to cost. The first hand-over, of a few marks, comes early to learn it.
class MarkHandOver {
public:
    explicit MarkHandOver(DelayBatch& records)
        : m_records(records) {}

    void keep(Delay mark) {
        m_records.add(std::move(mark));
        ++m_kept;
    }
    // The share of the turn's budget left to resolving nodes, given the marks kept so far.
    double resolvingShare() const {
        if (!m_nsPerMark)
            return m_kept < kFirstMarks ? 1.0 : 0.0;
        const double budgetNs = 1e6 * static_cast<double>(TurnBudget::kLength.count());
        return std::max(0.0, 1.0 - static_cast<double>(m_kept) * *m_nsPerMark / budgetNs);
    }
    void handOver() {
        QElapsedTimer clock;
        clock.start();
        m_records.flush();
        if (m_kept > 0)
            m_nsPerMark = static_cast<double>(clock.nsecsElapsed()) / static_cast<double>(m_kept);
        m_kept = 0;
    }

private:
    static constexpr qsizetype kFirstMarks = 64;

    DelayBatch& m_records;
    qsizetype m_kept = 0;
    std::optional<double> m_nsPerMark;
};

// One node's test; its "being tested" mark has been recorded before.
QCoro::Task<void> testOne(NodeUnderTest test, LatencyTestHost& host, std::shared_ptr<DelayBatch> records,
                          std::chrono::milliseconds answerWait) {
    const LifetimeWatch alive = host.watch();
    QCoro::Task<Delay> waiting = host.getDelay(std::move(test.url), std::move(test.node), answerWait);
    const Delay result = co_await std::move(waiting);
    alive.check();
    records->add(result);
}

// The run's records, stored through the host while it lives. Shared with every test of the run: a test
// still waiting when the run itself has ended (failed) still lands its result.
std::shared_ptr<DelayBatch> recordsFor(LatencyTestHost& host) {
    return std::make_shared<DelayBatch>([&host, alive = host.watch()](const QList<Delay>& delays) {
        if (!alive.alive())
            return;
        try {
            host.setDelays(delays);
        } catch (const OwnerGone&) {
            // The host's program has gone: nobody is left to show the results.
        }
    });
}

} // namespace

QCoro::Task<void> delayTest(QList<Proxy> nodes, LatencyTestHost& host, LatencyTestOptions options) {
    if (nodes.isEmpty())
        co_return;
    const LifetimeWatch alive = host.watch();
    const QList<Group> groups = host.groups();
    const OrderedMap<QString, QString> selectedMap = host.selectedMap();
    const std::shared_ptr<DelayBatch> records = recordsFor(host);

    // Every node is marked as being tested before the first test starts, so that a store of thousands of
    // nodes grows its maps a few times rather than once a turn while the tests start.
    // Resolving through many groups costs a little per name: a long list is resolved over a few turns, so
    // that the window is never held up. The marks of a slice are handed over at its end, in its turn, and
    // the slice stops early enough for that hand-over to fit the turn's budget too, so that neither this
    // turn nor the next holds the loop up for longer than the budget.
    StartSlice marking(options.startSlice);
    MarkHandOver marks(*records);
    const QString fallbackUrl = host.testUrl();
    QSet<QString> seen;
    seen.reserve(nodes.size());
    std::vector<NodeUnderTest> tests;
    tests.reserve(static_cast<std::size_t>(nodes.size()));
    for (const Proxy& node : std::as_const(nodes)) {
        if (marking.over(marks.resolvingShare())) {
            marks.handOver();
            QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await std::move(turn);
            alive.check();
            marking.restart();
        }
        if (seen.contains(node.name))
            continue;
        seen.insert(node.name);
        std::optional<NodeUnderTest> test = resolve(node.name, groups, selectedMap, fallbackUrl);
        if (!test)
            continue;
        marks.keep(Delay{test->node, test->url, 0});
        tests.push_back(std::move(*test));
    }

    // Every test is in flight before any is awaited; the batches below only order the waiting, so one
    // node that never answers costs its own wait and holds up nothing else.
    std::vector<QCoro::Task<void>> running;
    running.reserve(tests.size());
    host.expectTests(static_cast<qsizetype>(tests.size()));
    StartSlice slice(options.startSlice);
    for (NodeUnderTest& test : tests) {
        if (slice.over()) {
            QCoro::Task<> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await std::move(turn);
            alive.check();
            slice.restart();
        }
        running.push_back(testOne(std::move(test), host, records, options.answerWait));
    }

    const std::size_t batchSize = static_cast<std::size_t>(std::max<qsizetype>(1, options.batchSize));
    for (std::size_t start = 0; start < running.size(); start += batchSize) {
        const std::size_t end = std::min(running.size(), start + batchSize);
        std::exception_ptr failure;
        for (std::size_t i = start; i < end; ++i) {
            try {
                co_await std::move(running[i]);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure) {
            // What the batch did find out is stored before the run reports its failure.
            if (alive.alive())
                records->flush();
            std::rethrow_exception(failure);
        }
    }
    alive.check();
    records->flush();
    host.addSortNum();
}

} // namespace velyn
