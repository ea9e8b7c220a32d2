#include "models/proxy_group.h"

namespace velyn {

QString Group::getCurrentSelectedName(const QString& proxyName) const {
    QString name = proxyName;
    if (isComputedSelected(type)) {
        if (now && !now->isEmpty())
            name = *now;
    } else if (name.isEmpty()) {
        name = now.value_or(QString());
    }
    if (all.size() <= 2)
        return name;
    if (name.isEmpty() || name == all[0].name || name == all[1].name)
        return all[2].name;
    return name;
}

std::optional<Group> getGroup(const QList<Group>& groups, const QString& groupName) {
    for (const auto& group : groups)
        if (group.name == groupName)
            return group;
    return std::nullopt;
}

// The codecs and text forms of the records declared in proxy_group.h, compiled once here.
VELYN_INSTANTIATE_RECORD(Proxy)
VELYN_INSTANTIATE_RECORD(Group)

} // namespace velyn
