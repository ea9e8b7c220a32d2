#pragma once

#include "core/core_tasks.h"
#include "models/ordered_map.h"
#include "models/proxy_group.h"

#include <QList>
#include <QString>

#include <optional>

namespace velyn {

// One entry of the selector's flattened node list.
struct FlatNode {
    Proxy node;
    bool isCurrent = false;
    // A notice of the subscription that only looks like a node (`QuickConnect::isPromoName` of the name),
    // worked out once when the list is flattened rather than on every filtering.
    bool promo = false;

    bool isPromo() const { return promo; }

    bool operator==(const FlatNode&) const = default;
};

// The node in use: the selection (else `now`) of the first "GLOBAL" group when that gives one, else of the
// first group that is not hidden and gives one; none when no group does. The dashboard's node card names
// the node by the same rule.
std::optional<QString> resolveCurrentNode(const QList<Group>& groups,
                                          const OrderedMap<QString, QString>& selectedMap);

// The leaf nodes of all groups, each name once at its first place: the groups in order with "GLOBAL" held
// back, so that nodes only "GLOBAL" lists come last; members that are groups, "DIRECT" and "REJECT" left
// out. Notices stay in; `NodeListFilter` separates them.
QList<FlatNode> flattenNodes(const QList<Group>& groups, const std::optional<QString>& current);

// The latency shown for a node: under the test address in force when stored there, else the first value
// stored for it under any address, else none.
std::optional<qint64> resolveDelay(const QString& name, const DelayMap& delays, const QString& testUrl);

// What the selector shows of the flattened list.
struct NodeListFilter {
    QString search;             // kept when the name contains it, ignoring case; empty keeps all
    bool onlyAvailable = false; // kept only with a measured latency (1 or more)
};

struct ShownNodes {
    QList<FlatNode> notices; // in list order
    QList<FlatNode> nodes;   // narrowed by the filter, in list order
};

ShownNodes shownNodes(const QList<FlatNode>& flat, const NodeListFilter& filter, const DelayMap& delays,
                      const QString& testUrl);

} // namespace velyn
