#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"
#include "core/core_tasks.h"
#include "models/proxy_group.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velyn {

class KeyValueStore;

// What quick connect reads from, and does to, the rest of the program. The program's own host goes
// through the application controller; tests put a stand-in in its place.
class QuickConnectHost {
public:
    virtual ~QuickConnectHost() = default;

    virtual QList<Group> groups() const = 0;
    virtual DelayMap delayMap() const = 0;
    // The latency-test address in force.
    virtual QString testUrl() const = 0;
    // Tests the nodes; every result lands in the delay data as it arrives.
    virtual QCoro::Task<void> delayTest(QList<Proxy> nodes) = 0;
    // Stores a group's selection in the current profile.
    virtual void updateCurrentSelectedMap(const QString& groupName, const QString& proxyName) = 0;
    // Switches a group's node in the core.
    virtual QCoro::Task<void> changeProxy(QString groupName, QString proxyName) = 0;
    virtual void updateGroupsDebounce() = 0;
};


struct QuickConnectTimings {
    // A pick tests again only when its last test is older than this.
    std::chrono::milliseconds retestAge = std::chrono::seconds(180);
    // A node given up by a failover stays avoided this long.
    std::chrono::milliseconds failedMemory = std::chrono::seconds(600);
    // The longest a pick or a failover waits for one latency test.
    std::chrono::milliseconds testWait = std::chrono::seconds(5);
};

// The automatic node choice: before the proxy starts it tests the nodes and selects the fastest usable one
// in every selector group that leads to it; while the proxy runs it gives up a node that stopped carrying
// traffic and selects the next best, at most three times per pick. Main thread only.
class QuickConnect {
public:
    using StoreSource = std::function<QCoro::Task<KeyValueStore*>()>;

    static constexpr int maxFailovers = 3;

    // Without a store source, `init` opens the program's preferences.
    explicit QuickConnect(std::unique_ptr<QuickConnectHost> host, QuickConnectTimings timings = {},
                          StoreSource storeSource = {});
    ~QuickConnect();
    QuickConnect(const QuickConnect&) = delete;
    QuickConnect& operator=(const QuickConnect&) = delete;

    // ---- Rules without instance state ----------------------------------------------------------------

    // The five group type names: a member of this type is a group, not a node.
    static bool isGroupTypeName(const QString& type);
    // The distinct nodes of the groups, each at its first place, without groups, "DIRECT", "REJECT" and
    // notices of the subscription that only look like nodes.
    static QList<Proxy> candidates(const QList<Group>& groups);
    static bool isPromoName(const QString& name);
    static bool isFastTier(const QString& name);
    // The node's delay under `testUrl` when that entry has the node, else under the first entry that has
    // it, else none.
    static std::optional<qint64> delayOf(const QString& name, const DelayMap& delays, const QString& testUrl);
    // The node with the smallest positive delay; the earlier one of equal delays.
    static std::optional<QString> fastestIn(const QList<Proxy>& nodes, const DelayMap& delays,
                                            const QString& testUrl);
    // The member of `group` that is the node or leads to it: direct members first, then nested selector
    // groups, then nested groups of the other types; each group is explored once per visited set.
    static std::optional<QString> selectionForLeaf(const Group& group, const QString& name,
                                                   const QHash<QString, Group>& groupsByName,
                                                   QSet<QString>& visited);
    static std::optional<QString> selectionForLeaf(const Group& group, const QString& name,
                                                   const QHash<QString, Group>& groupsByName);
    // Every selector group that can lead to the node, paired with the member to select in it, in list
    // order.
    static QList<std::pair<QString, QString>> leafSelections(const QString& name, const QList<Group>& groups);
    // A node given up less than `memory` before `nowMillis` is avoided.
    static bool isAvoided(const QString& name, const QHash<QString, qint64>& failedAt, qint64 nowMillis,
                          std::chrono::milliseconds memory);
    // The nodes not avoided; all of them when every one is.
    static QList<Proxy> usableNodes(const QList<Proxy>& nodes, const QHash<QString, qint64>& failedAt,
                                    qint64 nowMillis, std::chrono::milliseconds memory);

    // ---- Instance ------------------------------------------------------------------------------------

    // Reads the stored switch (missing means on); any failure leaves it on.
    QCoro::Task<void> init();
    void setAuto(bool value);

    // Tests, picks the fastest usable node (the fast tier first) and selects it; none when no node has a
    // positive delay, or at once while another pick runs. Failures reach the caller.
    QCoro::Task<std::optional<QString>> pickAndApply();
    bool canFailover() const;
    // Gives up the last applied node and selects the best other one; none when that is not allowed now,
    // no node qualifies or anything fails on the way.
    QCoro::Task<std::optional<QString>> failover();
    // Selects the node in every selector group that leads to it, in the profile and in the core, then asks
    // for the groups again.
    QCoro::Task<void> applyLeaf(QString name, QList<Group> groups);

    // Observable flags: listeners hear only real changes.
    Notifier<bool>& autoFlag() { return m_auto; }
    Notifier<bool>& picking() { return m_picking; }
    Notifier<bool>& failingOver() { return m_failingOver; }
    bool isAuto() const { return m_auto.state(); }

    std::optional<qint64> lastTestAt() const { return m_lastTestAt; }
    std::optional<QString> lastApplied() const { return m_lastApplied; }
    int failoverCount() const { return m_failoverCount; }
    const QHash<QString, qint64>& failedAt() const { return m_failedAt; }

private:
    QCoro::Task<std::optional<QString>> pickSteps();
    QCoro::Task<std::optional<QString>> failoverSteps();
    // Makes the chosen node the one in use (none: nothing to do) and yields the choice.
    QCoro::Task<std::optional<QString>> applyChoice(std::optional<QString> choice, QList<Group> groups);
    QCoro::Task<void> _test(QList<Proxy> nodes);
    bool _avoided(const QString& name) const;
    QList<Proxy> _usable(const QList<Proxy>& nodes) const;

    std::unique_ptr<QuickConnectHost> m_host;
    QuickConnectTimings m_timings;
    StoreSource m_storeSource;
    KeyValueStore* m_store = nullptr;

    Notifier<bool> m_auto{true};
    Notifier<bool> m_picking{false};
    Notifier<bool> m_failingOver{false};
    std::optional<qint64> m_lastTestAt; // milliseconds since the epoch
    std::optional<QString> m_lastApplied;
    int m_failoverCount = 0;
    QHash<QString, qint64> m_failedAt; // milliseconds since the epoch
    OwnerLifetime m_lifetime; // last: ends first
};

} // namespace velyn
