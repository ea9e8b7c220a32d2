#pragma once

#include "models/proxy_group.h"

#include <QList>

namespace velyn {

// The nodes a full latency test from the screens covers: every group in order ("GLOBAL" in its place), its
// members in order, each name once, without members that are groups and without the subscription's
// notices dressed up as nodes. "DIRECT" and "REJECT" stay in: the core answers for them too.
QList<Proxy> latencyTestNodes(const QList<Group>& groups);

} // namespace velyn
