#pragma once

#include "models/core_protocol.h"
#include "models/delay_map.h"
#include "models/log.h"
#include "models/proxy_group.h"
#include "models/record.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velyn {

// The input of the grouping step. Only `proxiesData` shapes the result; groups and nodes keep the
// core's order whatever the sort setting, delays and selections say.
struct ComputeGroupsState {
    ProxiesData proxiesData;
    ProxiesSortType sortType = ProxiesSortType::none;
    DelayMap delayMap;
    OrderedMap<QString, QString> selectedMap;
    QString defaultTestUrl;

    VELYN_RECORD(ComputeGroupsState, VELYN_FIELD(proxiesData), VELYN_FIELD(sortType), VELYN_FIELD(delayMap),
                 VELYN_FIELD(selectedMap), VELYN_FIELD(defaultTestUrl))
};
VELYN_EXTERN_RECORD(ComputeGroupsState)

// The proxy groups of the core's node list: the entries of "all" whose type is a group type, in that
// order, each with its members' entries in the order of its own "all" (names without an entry left
// out). A group or member that cannot be read fails the whole step with JsonReadError.
QList<Group> computeGroups(const ComputeGroupsState& state);

// The same on a one-shot worker; the state is copied to it and the groups are handed back.
QCoro::Task<QList<Group>> toGroupsTask(ComputeGroupsState state);

// The text of an exported log: each line's text form, joined by "\n", none after the last.
QString encodeLogs(const QList<Log>& logs);

// The same on a one-shot worker.
QCoro::Task<QString> encodeLogsTask(QList<Log> logs);

} // namespace velyn
