#include "core/core_tasks.h"

#include "common/worker_job.h"

#include <QStringList>

namespace velyn {

namespace {

bool isGroupType(const Json& entry) {
    const auto type = entry.find("type");
    if (type == entry.end() || !type->is_string())
        return false;
    for (const GroupType groupType : enumValues<GroupType>())
        if (type->get_ref<const std::string&>() == enumName(groupType))
            return true;
    return false;
}

} // namespace

QList<Group> computeGroups(const ComputeGroupsState& state) {
    const OrderedMap<QString, Json>& proxies = state.proxiesData.proxies;
    QList<Group> groups;
    if (proxies.isEmpty())
        return groups;
    for (const QString& name : state.proxiesData.all) {
        const Json* entry = proxies.find(name);
        if (!entry || !entry->is_object() || !isGroupType(*entry))
            continue;
        Json group = *entry;
        Json members = Json::array();
        if (const auto all = group.find("all"); all != group.end() && !all->is_null()) {
            if (!all->is_array())
                throw JsonReadError(JsonReadError::Kind::WrongType, name.toStdString() + ".all",
                                    "expected array");
            for (const Json& member : *all) {
                if (!member.is_string())
                    continue;
                if (const Json* memberEntry = proxies.find(fromStd(member.get_ref<const std::string&>())))
                    members.push_back(*memberEntry);
            }
        }
        group["all"] = std::move(members);
        groups.append(fromJson<Group>(group));
    }
    return groups;
}

QCoro::Task<QList<Group>> toGroupsTask(ComputeGroupsState state) {
    return runWorkerJob([state = std::move(state)] { return computeGroups(state); });
}

QString encodeLogs(const QList<Log>& logs) {
    QStringList lines;
    lines.reserve(logs.size());
    for (const Log& log : logs)
        lines << toText(log);
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<QString> encodeLogsTask(QList<Log> logs) {
    return runWorkerJob([logs = std::move(logs)] { return encodeLogs(logs); });
}

// The codecs and text forms of the records declared in core_tasks.h, compiled once here.
VELYN_INSTANTIATE_RECORD(ComputeGroupsState)

} // namespace velyn
