#pragma once

#include "enum/enums.h"
#include "models/record.h"

#include <QList>
#include <QString>

#include <optional>

namespace velyn {

// One member of a proxy group as the core reports it. A member whose `type` is the name of a group type
// is itself a group.
struct Proxy {
    QString name;
    QString type;
    std::optional<QString> now;

    VELYN_RECORD(Proxy, VELYN_FIELD_REQUIRED(name), VELYN_FIELD_REQUIRED(type), VELYN_FIELD(now))
};
VELYN_EXTERN_RECORD(Proxy)

// One proxy group of the running configuration with its members, as the core reports it.
struct Group {
    GroupType type = GroupType::Selector;
    QList<Proxy> all;
    std::optional<QString> now;
    std::optional<bool> hidden;
    std::optional<QString> testUrl;
    QString icon;
    QString name;

    // The member to treat as selected, given the name the user or the profile selected (empty for none).
    // The core's own choice wins for the groups whose selection it computes. The first two members of a
    // group of three or more are promotional entries and never count as selected: the third stands in.
    QString getCurrentSelectedName(const QString& proxyName) const;

    VELYN_RECORD(Group, VELYN_FIELD_REQUIRED(type), VELYN_FIELD(all), VELYN_FIELD(now), VELYN_FIELD(hidden),
                 VELYN_FIELD(testUrl), VELYN_FIELD(icon), VELYN_FIELD_REQUIRED(name))
};
VELYN_EXTERN_RECORD(Group)

// The first group of the list with the name.
std::optional<Group> getGroup(const QList<Group>& groups, const QString& groupName);

} // namespace velyn
