#include "core/core_tasks.h"

#include "common/worker_job.h"

#include <QHash>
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
    // A node is a member of many groups (the first group of a large subscription names every node): each
    // member is read once, and every list that names it shares that record and its texts.
    QHash<QString, Proxy> members;
    for (const QString& name : state.proxiesData.all) {
        const Json* entry = proxies.find(name);
        if (!entry || !entry->is_object() || !isGroupType(*entry))
            continue;
        // The group's own fields are read from a copy without its member list, which is read here.
        Json fields = Json::object();
        QList<Proxy> all;
        for (auto field = entry->begin(); field != entry->end(); ++field) {
            if (field.key() != "all") {
                fields[field.key()] = field.value();
                continue;
            }
            const Json& list = field.value();
            if (list.is_null())
                continue;
            if (!list.is_array())
                throw JsonReadError(JsonReadError::Kind::WrongType, name.toStdString() + ".all",
                                    "expected array");
            all.reserve(static_cast<qsizetype>(list.size()));
            for (const Json& member : list) {
                if (!member.is_string())
                    continue;
                const QString memberName = fromStd(member.get_ref<const std::string&>());
                auto read = members.constFind(memberName);
                if (read == members.cend()) {
                    const Json* memberEntry = proxies.find(memberName);
                    if (!memberEntry)
                        continue;
                    try {
                        read = members.insert(memberName, fromJson<Proxy>(*memberEntry));
                    } catch (const JsonReadError& error) {
                        throw error.under(static_cast<std::size_t>(all.size())).under("all");
                    }
                }
                all.append(*read);
            }
        }
        Group group = fromJson<Group>(fields);
        group.all = std::move(all);
        groups.append(std::move(group));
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
