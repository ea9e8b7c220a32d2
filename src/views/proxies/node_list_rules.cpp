/*
 * Works out which node is in use, gathers the groups' members into one flat list and narrows that
 * list for display. The functions keep no state: the name from resolveCurrentNode goes into
 * flattenNodes to mark the entry, and the resulting list goes into shownNodes with the filter and
 * the latencies. A new search or latency therefore needs only the last step again.
 */
#include "proxies/node_list_rules.h"

#include "services/quick_connect.h"

#include <QSet>

namespace velyn {

namespace {

const QString kGlobal = QStringLiteral("GLOBAL");

// An empty string counts as no choice in both places, so a blank selection falls through to the
// group's own now.
std::optional<QString> chosenIn(const Group& group, const OrderedMap<QString, QString>& selectedMap) {
    const QString selected = selectedMap.valueOr(group.name, QString());
    if (!selected.isEmpty())
        return selected;
    if (group.now && !group.now->isEmpty())
        return *group.now;
    return std::nullopt;
}

bool isLeaf(const Proxy& member) {
    return !QuickConnect::isGroupTypeName(member.type) && member.name != QLatin1String("DIRECT") &&
           member.name != QLatin1String("REJECT");
}

} // namespace

std::optional<QString> resolveCurrentNode(const QList<Group>& groups,
                                          const OrderedMap<QString, QString>& selectedMap) {
    for (const Group& group : groups) {
        if (group.name != kGlobal)
            continue;
        if (std::optional<QString> chosen = chosenIn(group, selectedMap))
            return chosen;
        break;
    }
    for (const Group& group : groups) {
        if (group.hidden.value_or(false) || group.name == kGlobal)
            continue;
        if (std::optional<QString> chosen = chosenIn(group, selectedMap))
            return chosen;
    }
    return std::nullopt;
}

// Both passes share taken: a group with x and y and a "GLOBAL" with z and x give x, y, z. When
// current names a group, no entry is marked unless a leaf has the same name.
QList<FlatNode> flattenNodes(const QList<Group>& groups, const std::optional<QString>& current) {
    QList<FlatNode> flat;
    QSet<QString> taken;
    const auto take = [&](const Group& group) {
        for (const Proxy& member : group.all) {
            if (!isLeaf(member) || taken.contains(member.name))
                continue;
            taken.insert(member.name);
            flat.append(FlatNode{member, current && *current == member.name, QuickConnect::isPromoName(member.name)});
        }
    };
    for (const Group& group : groups)
        if (group.name != kGlobal)
            take(group);
    for (const Group& group : groups)
        if (group.name == kGlobal)
            take(group);
    return flat;
}

std::optional<qint64> resolveDelay(const QString& name, const DelayMap& delays, const QString& testUrl) {
    return QuickConnect::delayOf(name, delays, testUrl);
}

ShownNodes shownNodes(const QList<FlatNode>& flat, const NodeListFilter& filter, const DelayMap& delays,
                      const QString& testUrl) {
    ShownNodes shown;
    const QString needle = filter.search.toLower();
    for (const FlatNode& entry : flat) {
        // Comes before both filters, so a notice is kept whatever the search or its latency.
        if (entry.isPromo()) {
            shown.notices.append(entry);
            continue;
        }
        if (!needle.isEmpty() && !entry.node.name.toLower().contains(needle))
            continue;
        if (filter.onlyAvailable) {
            const std::optional<qint64> delay = resolveDelay(entry.node.name, delays, testUrl);
            // A stored 0 or -1 is dropped like a missing value; 1 is the least that passes.
            if (!delay || *delay < 1)
                continue;
        }
        shown.nodes.append(entry);
    }
    return shown;
}

} // namespace velyn
