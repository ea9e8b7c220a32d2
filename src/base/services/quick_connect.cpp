/*
 * Chooses the node with the lowest measured delay among the members of the proxy groups and points
 * the selector groups at it. A pick filters the candidates, refreshes old measurements, compares
 * the delays the host holds and applies the winner; a failover marks the node applied last as
 * failed and goes the same way with what is left. Both paths end in applyChoice and applyLeaf, and
 * share the record of recent failures and the last applied name. The rules at the top use no
 * instance state. The coroutines check a lifetime watch after each wait, because the object may be
 * gone by the time they resume.
 */
#include "services/quick_connect.h"

#include "common/clock.h"
#include "common/error_text.h"
#include "common/future_ext.h"
#include "common/print.h"
#include "services/latency_test.h"
#include "storage/preferences.h"

#include <exception>
#include <vector>

namespace velyn {

namespace {

// A failure as text; one that is not a standard exception says "unknown error".
QString quickConnectFailureText(const std::exception_ptr& error) {
    return velyn::errorText(error, QStringLiteral("unknown error"));
}

} // namespace

// ---- Rules without instance state ----------------------------------------------------------------------

bool QuickConnect::isGroupTypeName(const QString& type) {
    static const QSet<QString> names{QStringLiteral("Selector"), QStringLiteral("URLTest"),
                                     QStringLiteral("Fallback"), QStringLiteral("LoadBalance"),
                                     QStringLiteral("Relay")};
    return names.contains(type);
}

// Flattens the groups into one list of real nodes, in group order. Nested groups, the two built-in
// targets and notices are left out, and a name that sits in several groups is taken once, from the
// first group that lists it.
QList<Proxy> QuickConnect::candidates(const QList<Group>& groups) {
    QList<Proxy> taken;
    QSet<QString> names;
    for (const Group& group : groups) {
        for (const Proxy& member : group.all) {
            if (isGroupTypeName(member.type))
                continue;
            if (member.name == QLatin1String("DIRECT") || member.name == QLatin1String("REJECT"))
                continue;
            if (isPromoName(member.name) || names.contains(member.name))
                continue;
            names.insert(member.name);
            taken.append(member);
        }
    }
    return taken;
}

bool QuickConnect::isPromoName(const QString& name) {
    // Subscriptions put notices where nodes go: follow-us lines, sites, channels, traffic left, expiry.
    for (const char16_t* marker : {u"关注", u"公众号", u"官网", u"频道"})
        if (name.contains(QString::fromUtf16(marker)))
            return true;
    // Either word alone could belong to a real node, so both parts must be present: "Telegram 01"
    // stays a candidate, while a name with "Telegram" and a colon does not. The next pair follows
    // the same rule.
    if (name.contains(QLatin1String("Telegram")) && name.contains(QLatin1Char(':')))
        return true;
    if (name.contains(QStringLiteral("订阅")) && name.contains(QStringLiteral("流量")))
        return true;
    for (const char16_t* marker : {u"到期", u"续费", u"刷新订阅"})
        if (name.contains(QString::fromUtf16(marker)))
            return true;
    return false;
}

// The space after the J is part of the prefix: "J 01" is in the fast tier, "JP 01" is not.
bool QuickConnect::isFastTier(const QString& name) {
    return name.startsWith(QLatin1String("J ")) || name.startsWith(QStringLiteral("极速"));
}

// A value measured under the test address in force wins, even when it is 0; the other addresses
// are searched only when that address has no entry for the name. Nothing is returned when no
// address knows the node.
std::optional<qint64> QuickConnect::delayOf(const QString& name, const DelayMap& delays,
                                            const QString& testUrl) {
    if (const auto* inForce = delays.find(testUrl)) {
        if (const auto* value = inForce->find(name))
            return *value;
    }
    for (const auto& [url, byName] : delays) {
        if (const auto* value = byName.find(name))
            return *value;
    }
    return std::nullopt;
}

std::optional<QString> QuickConnect::fastestIn(const QList<Proxy>& nodes, const DelayMap& delays,
                                               const QString& testUrl) {
    std::optional<QString> best;
    qint64 bestDelay = 0;
    for (const Proxy& node : nodes) {
        const std::optional<qint64> delay = delayOf(node.name, delays, testUrl);
        // A delay of 0 means still being tested or unanswered, so it must not win as the smallest
        // number. With delays 0, 80, 80 and 120 the second node is returned.
        if (!delay || *delay <= 0)
            continue;
        // Strictly smaller: of equal delays the earlier node stays.
        if (!best || *delay < bestDelay) {
            best = node.name;
            bestDelay = *delay;
        }
    }
    return best;
}

// Finds which direct member of the group leads to the node: the node itself, or a nested group
// from which it can be reached. Only the first hop is returned, since leafSelections asks again
// for each selector further down.
std::optional<QString> QuickConnect::selectionForLeaf(const Group& group, const QString& name,
                                                      const QHash<QString, Group>& groupsByName,
                                                      QSet<QString>& visited) {
    if (visited.contains(group.name))
        return std::nullopt;
    // Groups may contain each other, so a group is entered once per search. The mark stays after a
    // fruitless visit, which also saves searching the same group again through another parent.
    visited.insert(group.name);
    for (const Proxy& member : group.all)
        if (member.name == name)
            return name;
    // Through a nested selector first: selecting it keeps the route under the user's control; a route
    // through an automatic group comes second.
    for (const bool selectors : {true, false}) {
        // If a URLTest group and a Selector group both hold the node, the Selector is returned
        // even when it is listed second, because the first pass looks at nested selectors only.
        for (const Proxy& member : group.all) {
            const auto nested = groupsByName.constFind(member.name);
            if (nested == groupsByName.constEnd() || (nested->type == GroupType::Selector) != selectors)
                continue;
            if (selectionForLeaf(*nested, name, groupsByName, visited))
                return member.name;
        }
    }
    return std::nullopt;
}

std::optional<QString> QuickConnect::selectionForLeaf(const Group& group, const QString& name,
                                                      const QHash<QString, Group>& groupsByName) {
    QSet<QString> visited;
    return selectionForLeaf(group, name, groupsByName, visited);
}

// Gives each selector group that can reach the node the member it has to select, as pairs of group
// and member. Other group types get no pair, and neither do selectors without a route to the node.
QList<std::pair<QString, QString>> QuickConnect::leafSelections(const QString& name,
                                                                const QList<Group>& groups) {
    QHash<QString, Group> byName;
    for (const Group& group : groups)
        byName.insert(group.name, group); // a later group of the same name wins
    QList<std::pair<QString, QString>> selections;
    for (const Group& group : groups) {
        if (group.type != GroupType::Selector)
            continue;
        if (const std::optional<QString> member = selectionForLeaf(group, name, byName))
            selections.append({group.name, *member});
    }
    return selections;
}

bool QuickConnect::isAvoided(const QString& name, const QHash<QString, qint64>& failedAt, qint64 nowMillis,
                             std::chrono::milliseconds memory) {
    const auto failed = failedAt.constFind(name);
    // The limit is exclusive: with a failure at 1000 and a memory of 500 ms, the node is avoided
    // at 1499 and usable again at 1500.
    return failed != failedAt.constEnd() && nowMillis - *failed < memory.count();
}

QList<Proxy> QuickConnect::usableNodes(const QList<Proxy>& nodes, const QHash<QString, qint64>& failedAt,
                                       qint64 nowMillis, std::chrono::milliseconds memory) {
    QList<Proxy> usable;
    for (const Proxy& node : nodes)
        if (!isAvoided(node.name, failedAt, nowMillis, memory))
            usable.append(node);
    // Every node failed recently: a recent failure is still a better bet than no node at all.
    return usable.isEmpty() ? nodes : usable;
}

// ---- Instance ------------------------------------------------------------------------------------------

QuickConnect::QuickConnect(std::unique_ptr<QuickConnectHost> host, QuickConnectTimings timings,
                           StoreSource storeSource)
    : m_host(std::move(host))
    , m_timings(timings)
    , m_storeSource(std::move(storeSource)) {
    if (!m_storeSource)
        m_storeSource = [] { return preferences().sharedStore(); };
}

QuickConnect::~QuickConnect() = default;

// Reads the stored switch, which counts as on when nothing has been stored. If opening or reading
// the store fails, the switch keeps the state it had.
QCoro::Task<void> QuickConnect::init() {
    const LifetimeWatch alive = m_lifetime.watch();
    try {
        QCoro::Task<KeyValueStore*> opening = m_storeSource();
        KeyValueStore* store = co_await std::move(opening);
        alive.check();
        m_store = store;
        if (m_store)
            m_auto.setState(
                m_store->getBool(QString::fromLatin1(PreferenceKeys::quickConnectAuto)).value_or(true));
    } catch (const std::exception& error) {
        commonPrint().log(QStringLiteral("quick connect: the stored switch could not be read: %1")
                              .arg(QString::fromUtf8(error.what())),
                          LogLevel::warning);
    }
}

void QuickConnect::setAuto(bool value) {
    if (m_auto.state() == value)
        return;
    // The state changes before the write, so a store that is absent or refuses the value still
    // leaves the switch working for this session.
    m_auto.setState(value);
    if (!m_store)
        return;
    try {
        m_store->setBool(QString::fromLatin1(PreferenceKeys::quickConnectAuto), value);
    } catch (const std::exception& error) {
        commonPrint().log(QStringLiteral("quick connect: the switch could not be stored: %1")
                              .arg(QString::fromUtf8(error.what())),
                          LogLevel::warning);
    }
}

// The count goes up with each failover attempt and returns to zero only when pickAndApply starts,
// which bounds the attempts after one pick. Before a first node has been applied there is nothing
// to replace.
bool QuickConnect::canFailover() const {
    return m_auto.state() && m_lastApplied.has_value() && m_failoverCount < maxFailovers;
}

bool QuickConnect::_avoided(const QString& name) const {
    return isAvoided(name, m_failedAt, Clock::instance().nowMillis(), m_timings.failedMemory);
}

QList<Proxy> QuickConnect::_usable(const QList<Proxy>& nodes) const {
    return usableNodes(nodes, m_failedAt, Clock::instance().nowMillis(), m_timings.failedMemory);
}

// Failures of the test end here with a log line, so callers go on with whatever delays the host
// has by then. Only the loss of the owner is passed on.
QCoro::Task<void> QuickConnect::_test(QList<Proxy> nodes) {
    const LifetimeWatch alive = m_lifetime.watch();
    // The results that come after the wait still land in the delay data; only this wait ends.
    TimeoutOptions<void> wait;
    wait.timeout = m_timings.testWait;
    try {
        QCoro::Task<void> waiting = withTimeout(m_host->delayTest(std::move(nodes)), std::move(wait));
        co_await std::move(waiting);
        alive.check();
    } catch (...) {
        rethrowIfOwnerGone();
        commonPrint().log(QStringLiteral("quick connect: latency test failed: ") +
                              quickConnectFailureText(std::current_exception()),
                          LogLevel::warning);
    }
}

QCoro::Task<std::optional<QString>> QuickConnect::pickAndApply() {
    const LifetimeWatch alive = m_lifetime.watch();
    // A call made while a pick is running returns empty at once and does not wait for that pick.
    if (m_picking.state())
        co_return std::nullopt;
    m_picking.setState(true);
    m_failoverCount = 0;
    std::exception_ptr failure;
    std::optional<QString> picked;
    try {
        picked = co_await pickSteps();
        alive.check();
    } catch (...) {
        // This must come before the flag is cleared below: once the owner has gone, its members
        // may no longer be touched.
        rethrowIfOwnerGone();
        failure = std::current_exception();
    }
    // Cleared before the failure is thrown on; otherwise one failed pick would block later picks
    // and failovers.
    m_picking.setState(false);
    if (failure)
        std::rethrow_exception(failure);
    co_return picked;
}

QCoro::Task<std::optional<QString>> QuickConnect::pickSteps() {
    const LifetimeWatch alive = m_lifetime.watch();
    // The same snapshot serves to choose the node and to route to it, even if the host's groups
    // change during the tests.
    const QList<Group> groups = m_host->groups();
    const QList<Proxy> usable = _usable(candidates(groups));
    if (usable.isEmpty())
        co_return std::nullopt;
    QList<Proxy> fastTier;
    QList<Proxy> rest;
    for (const Proxy& node : usable)
        (isFastTier(node.name) ? fastTier : rest).append(node);
    // With a fast tier present, the other nodes are neither tested nor compared at first, so a
    // slow fast-tier node still beats a quicker ordinary one.
    const QList<Proxy> pool = fastTier.isEmpty() ? usable : fastTier;

    const qint64 now = Clock::instance().nowMillis();
    // Measurements are reused until they are older than retestAge: with an age of 60000 ms, a pick
    // exactly 60000 ms after the last test does not test again, one at 60001 does.
    if (!m_lastTestAt || now - *m_lastTestAt > m_timings.retestAge.count()) {
        QCoro::Task<void> testing = _test(pool);
        co_await std::move(testing);
        alive.check();
        m_lastTestAt = Clock::instance().nowMillis();
    }
    std::optional<QString> choice = fastestIn(pool, m_host->delayMap(), m_host->testUrl());
    // Reached when no fast-tier node has a positive delay. Without a fast tier the pool already
    // held all usable nodes, so a second test would gain nothing.
    if (!choice && !fastTier.isEmpty() && !rest.isEmpty()) {
        QCoro::Task<void> testing = _test(rest);
        co_await std::move(testing);
        alive.check();
        choice = fastestIn(rest, m_host->delayMap(), m_host->testUrl());
    }
    QCoro::Task<std::optional<QString>> applying = applyChoice(choice, groups);
    co_return co_await std::move(applying);
}

QCoro::Task<std::optional<QString>> QuickConnect::applyChoice(std::optional<QString> choice,
                                                              QList<Group> groups) {
    const LifetimeWatch alive = m_lifetime.watch();
    if (!choice)
        co_return std::nullopt;
    // Recorded before the switches run, so that a node whose switching fails is still the one the
    // next failover marks as failed. An empty choice leaves the earlier name in place.
    m_lastApplied = *choice;
    QCoro::Task<void> applying = applyLeaf(*choice, groups);
    co_await std::move(applying);
    alive.check();
    co_return choice;
}

QCoro::Task<std::optional<QString>> QuickConnect::failover() {
    const LifetimeWatch alive = m_lifetime.watch();
    if (!canFailover() || m_picking.state() || m_failingOver.state())
        co_return std::nullopt;
    m_failingOver.setState(true);
    // Counted before the attempt, so one that fails or finds no node uses up a try as well.
    ++m_failoverCount;
    std::optional<QString> replacement;
    try {
        replacement = co_await failoverSteps();
        alive.check();
    } catch (...) {
        rethrowIfOwnerGone();
        commonPrint().log(QStringLiteral("quick connect: failover failed: ") +
                              quickConnectFailureText(std::current_exception()),
                          LogLevel::warning);
        // Unlike pickAndApply, a failover reports trouble as an empty result and a log line, not
        // as an exception.
        replacement.reset();
    }
    m_failingOver.setState(false);
    co_return replacement;
}

QCoro::Task<std::optional<QString>> QuickConnect::failoverSteps() {
    const LifetimeWatch alive = m_lifetime.watch();
    // The mark must precede the filtering below, which then drops the node that has just failed.
    if (m_lastApplied)
        m_failedAt.insert(*m_lastApplied, Clock::instance().nowMillis());
    const QList<Group> groups = m_host->groups();
    QList<Proxy> pool;
    // No fallback to recently failed nodes here, in contrast to usableNodes: when all are avoided,
    // the failover ends without a replacement.
    for (const Proxy& node : candidates(groups))
        if (!_avoided(node.name))
            pool.append(node);
    if (pool.isEmpty())
        co_return std::nullopt;
    std::optional<QString> choice = fastestIn(pool, m_host->delayMap(), m_host->testUrl());
    // Delays already known are used as they are, whatever their age, to replace the node quickly;
    // a test runs only when no node in the pool has a positive one.
    if (!choice) {
        QCoro::Task<void> testing = _test(pool);
        co_await std::move(testing);
        alive.check();
        choice = fastestIn(pool, m_host->delayMap(), m_host->testUrl());
    }
    QCoro::Task<std::optional<QString>> applying = applyChoice(choice, groups);
    co_return co_await std::move(applying);
}

QCoro::Task<void> QuickConnect::applyLeaf(QString name, QList<Group> groups) {
    const LifetimeWatch alive = m_lifetime.watch();
    const QList<std::pair<QString, QString>> selections = leafSelections(name, groups);
    // The selections are all recorded with the host before the first switch starts, and they stay
    // recorded when a switch fails.
    for (const auto& [group, member] : selections)
        m_host->updateCurrentSelectedMap(group, member);
    // All switches run at once; each is awaited even when an earlier one failed.
    std::vector<QCoro::Task<void>> switching;
    switching.reserve(static_cast<std::size_t>(selections.size()));
    for (const auto& [group, member] : selections)
        switching.push_back(m_host->changeProxy(group, member));
    std::exception_ptr failure;
    for (QCoro::Task<void>& change : switching) {
        try {
            co_await std::move(change);
            alive.check();
        } catch (...) {
            rethrowIfOwnerGone();
            if (!failure)
                failure = std::current_exception();
        }
    }
    // The refresh is asked for even after a failure, since other groups may have switched. The
    // first failure is then thrown on to the caller.
    m_host->updateGroupsDebounce();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace velyn
