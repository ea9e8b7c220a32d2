/*
 * Short builders that turn names into the proxies and groups the tests feed in, and one that turns
 * proxies back into names, so both input and expectation can be written as plain lists of strings.
 */
#pragma once

#include "models/proxy_group.h"

#include <QList>
#include <QString>

#include <initializer_list>

namespace velyn::test {

inline Proxy node(const QString& name, const QString& type = QStringLiteral("Shadowsocks")) {
    return Proxy{name, type, std::nullopt};
}

// Same value as node() gives; the default type alone differs, so the entry reads as a group nested
// in another group.
inline Proxy member(const QString& groupName, const QString& groupType = QStringLiteral("Selector")) {
    return Proxy{groupName, groupType, std::nullopt};
}

inline Group group(const QString& name, GroupType type, QList<Proxy> members) {
    Group g;
    g.name = name;
    g.type = type;
    g.all = std::move(members);
    return g;
}

// A group whose members are all plain nodes.
inline Group nodesGroup(const QString& name, GroupType type, std::initializer_list<const char*> names) {
    QList<Proxy> members;
    for (const char* n : names)
        members.append(node(QString::fromUtf8(n)));
    return group(name, type, members);
}

inline QStringList namesOf(const QList<Proxy>& nodes) {
    QStringList names;
    for (const Proxy& p : nodes)
        names << p.name;
    return names;
}

} // namespace velyn::test
