/*
 * Derives compact states from fuller ones, so that consumers can compare them or act on them.
 * needSetup weighs two snapshots of the setup inputs, GroupsState::of filters and blanks groups
 * for a mode, and computeRealSelectedProxyState starts the walk through nested groups that
 * getRealSelectedProxyState carries out.
 */
#include "models/view_state.h"

#include <QSet>

namespace velyn {

bool SetupState::needSetup(const std::optional<SetupState>& last) const {
    if (!last)
        return false;
    if (profileId != last->profileId || profileLastUpdateDate != last->profileLastUpdateDate)
        return true;
    const bool scriptChanged = script != last->script;
    const bool rulesChanged = addedRules != last->addedRules;
    // With the type unchanged, only the input that this type uses counts: under `script`, edited
    // rules alone do not ask for a setup here.
    if (overwriteType == last->overwriteType) {
        if (overwriteType == OverwriteType::script && scriptChanged)
            return true;
        if (overwriteType == OverwriteType::standard && rulesChanged)
            return true;
    } else if (rulesChanged || scriptChanged) {
        return true;
    }
    if (overrideDns != last->overrideDns)
        return true;
    // The DNS settings matter only while the override is on; edits made with it off in both states
    // give false.
    return overrideDns && dns != last->dns;
}

TrayTitleState TrayTitleState::of(const QList<Traffic>& traffics, bool showTrayTitle) {
    return {traffics.isEmpty() ? Traffic{} : traffics.last(), showTrayTitle};
}

GroupsState GroupsState::of(const QList<Group>& groups, Mode mode) {
    GroupsState state;
    if (mode == Mode::direct)
        return state;
    for (const auto& group : groups) {
        // Only rule mode filters; in the other modes that get this far each group is kept.
        if (mode == Mode::rule && (group.hidden.value_or(true) || group.name == QLatin1String("GLOBAL")))
            continue;
        Group blank = group;
        blank.now = QString();
        for (auto& member : blank.all)
            member.now = QString();
        state.value.append(blank);
    }
    return state;
}

// Each round looks up the current name as a group and moves on to that group's selection. If
// "Auto" selects "Node1" and no group has that name, the result is "Node1", `group` true and the
// test address of "Auto".
SelectedProxyState getRealSelectedProxyState(SelectedProxyState state, const QList<Group>& groups,
                                             const OrderedMap<QString, QString>& selectedMap) {
    QSet<QString> passed;
    for (;;) {
        if (state.proxyName.isEmpty())
            return state;
        SelectedProxyState next = state;
        next.group = true;
        const auto group = getGroup(groups, state.proxyName);
        if (!group)
            return next;
        // Without this test a cycle would loop forever. If A selects B and B selects A, the third
        // round meets A again and returns the name A with the test address of B.
        if (passed.contains(group->name))
            return next; // a cycle of selections
        passed.insert(group->name);
        const QString selected = group->getCurrentSelectedName(selectedMap.valueOr(group->name, QString()));
        // The walk ends on the group itself, still carrying the test address of the group before
        // it, not its own.
        if (selected.isEmpty())
            return next;
        // The address is replaced at each step even when the group has none, so an outer group's
        // address never carries past an inner one.
        state = SelectedProxyState{selected, true, group->testUrl};
    }
}

SelectedProxyState computeRealSelectedProxyState(const QString& proxyName, const QList<Group>& groups,
                                                 const OrderedMap<QString, QString>& selectedMap) {
    return getRealSelectedProxyState(SelectedProxyState{proxyName, false, std::nullopt}, groups, selectedMap);
}

// The codecs and text forms of the records declared in view_state.h, compiled once here.
VELYN_INSTANTIATE_RECORD(SetupState)
VELYN_INSTANTIATE_RECORD(TrayState)
VELYN_INSTANTIATE_RECORD(TrayTitleState)
VELYN_INSTANTIATE_RECORD(GroupsState)
VELYN_INSTANTIATE_RECORD(ProxyState)
VELYN_INSTANTIATE_RECORD(DashboardState)
VELYN_INSTANTIATE_RECORD(SelectedProxyState)
VELYN_INSTANTIATE_RECORD(NetworkDetectionState)

} // namespace velyn
