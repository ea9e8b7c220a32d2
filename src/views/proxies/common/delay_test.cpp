/*
 * Collects the nodes for a latency test in one pass over the groups.
 */
#include "proxies/common/delay_test.h"

#include "services/quick_connect.h"

#include <QSet>

namespace velyn {

QList<Proxy> latencyTestNodes(const QList<Group>& groups) {
    QList<Proxy> nodes;
    QSet<QString> taken;
    for (const Group& group : groups) {
        for (const Proxy& member : group.all) {
            // With members A, B in one group and B, C in the next, the result is A, B, C.
            if (QuickConnect::isGroupTypeName(member.type) || taken.contains(member.name) ||
                QuickConnect::isPromoName(member.name))
                continue;
            taken.insert(member.name);
            nodes.append(member);
        }
    }
    return nodes;
}

} // namespace velyn
