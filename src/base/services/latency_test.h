#pragma once

#include "common/lifetime.h"
#include "models/core_protocol.h"
#include "models/ordered_map.h"
#include "models/proxy_group.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace velyn {

// What a latency test reads and where its results go.
class LatencyTestHost {
public:
    virtual ~LatencyTestHost() = default;

    virtual QList<Group> groups() const = 0;
    // The current profile's selections; empty without a profile.
    virtual OrderedMap<QString, QString> selectedMap() const = 0;
    // The configured latency-test address.
    virtual QString testUrl() const = 0;
    // Asks the core for one node's delay: its answer, or a delay of 0 once `answerWait` has passed without
    // one (whatever the core does later). The test's only wait for the node: tens of thousands may be
    // waiting at once.
    virtual QCoro::Task<Delay> getDelay(QString url, QString proxyName, std::chrono::milliseconds answerWait) = 0;
    // Stores results in order, as one change.
    virtual void setDelays(const QList<Delay>& delays) = 0;
    // Asks the views that sort by latency to sort again.
    virtual void addSortNum() = 0;
    // The run is about to start this many tests at once: whatever keeps state per waiting test makes room
    // for them in one step, rather than growing its tables again and again while they start.
    virtual void expectTests(qsizetype count) { (void)count; }

    // Ends with the host: a run still waiting when the host goes stops without touching it.
    LifetimeWatch watch() const { return m_lifetime.watch(); }

private:
    OwnerLifetime m_lifetime;
};


struct LatencyTestOptions {
    // The tests all start at once; they are awaited in consecutive batches of this size.
    qsizetype batchSize = 100;
    // Starting a test costs the main thread a little; tests are started while the turn's shared budget
    // lasts (or for this long, when set), then the event loop gets a turn, so that starting twenty thousand
    // tests freezes neither the window nor the handling of the first answers, and yet every test is in
    // flight early (its wait starts with it).
    std::optional<std::chrono::milliseconds> startSlice;
    // The longest the program waits for one node's answer; a test unanswered by then counts as 0 (no
    // answer), whatever the core does later. The core itself gives each measurement 5 s.
    std::chrono::milliseconds answerWait = std::chrono::seconds(15);
};

// Tests every distinct node of the list through the core. Each node first shows as being tested (a delay
// of 0 under its test address), then gets the core's result. The records of one turn of the event loop
// reach the host together, in order. Completes once every test has answered or timed out and every record
// has been stored, then asks for a re-sort. A test that fails makes the whole run fail once its batch is
// done.
QCoro::Task<void> delayTest(QList<Proxy> nodes, LatencyTestHost& host, LatencyTestOptions options = {});

} // namespace velyn
