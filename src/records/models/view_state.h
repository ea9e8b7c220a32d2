#pragma once

#include "enum/enums.h"
#include "models/clash_config.h"
#include "models/operation.h"
#include "models/proxy_group.h"
#include "models/record.h"
#include "models/rule.h"
#include "models/traffic.h"
#include "models/tuples.h"
#include "models/values.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <chrono>
#include <optional>

// The derived inputs that the state container hands to one consumer each. Listeners are told only when a
// new record differs from the old one, so these records' equality decides when the tray, the system proxy
// or a screen is updated.

namespace velyn {

// The system's light or dark appearance.
VELYN_ENUM(Brightness, light, dark)

// What a full setup of the core depends on, for one profile.
struct SetupState {
    std::optional<qint64> profileId;
    std::optional<qint64> profileLastUpdateDate; // milliseconds since the epoch
    OverwriteType overwriteType = OverwriteType::standard;
    QList<Rule> addedRules;
    std::optional<Script> script;
    bool overrideDns = false;
    Dns dns;

    // Whether the core needs a full setup, given the state of the last full setup (none before the first
    // one of a run, which is forced anyway and so answers false).
    bool needSetup(const std::optional<SetupState>& last) const;

    VELYN_RECORD(SetupState, VELYN_FIELD(profileId), VELYN_FIELD(profileLastUpdateDate),
                 VELYN_FIELD(overwriteType), VELYN_FIELD(addedRules), VELYN_FIELD(script),
                 VELYN_FIELD(overrideDns), VELYN_FIELD(dns))
};
VELYN_EXTERN_RECORD(SetupState)

// Everything the tray icon, tooltip and menu are built from.
struct TrayState {
    Mode mode = Mode::rule;
    qint64 port = 0;
    bool autoLaunch = false;
    bool systemProxy = false;
    bool tunEnable = false;
    bool isStart = false;
    std::optional<QString> locale;
    Brightness brightness = Brightness::light;
    QList<Group> groups;
    OrderedMap<QString, QString> selectedMap;
    bool showTrayTitle = false;

    VELYN_RECORD(TrayState, VELYN_FIELD(mode), VELYN_FIELD(port), VELYN_FIELD(autoLaunch),
                 VELYN_FIELD(systemProxy), VELYN_FIELD(tunEnable), VELYN_FIELD(isStart), VELYN_FIELD(locale),
                 VELYN_FIELD(brightness), VELYN_FIELD(groups), VELYN_FIELD(selectedMap),
                 VELYN_FIELD(showTrayTitle))
};
VELYN_EXTERN_RECORD(TrayState)

// What the tray's title shows.
struct TrayTitleState {
    Traffic traffic;
    bool showTrayTitle = false;

    // From the ring of traffic samples: the newest one, or zeros when there is none.
    static TrayTitleState of(const QList<Traffic>& traffics, bool showTrayTitle);

    VELYN_RECORD(TrayTitleState, VELYN_FIELD(traffic), VELYN_FIELD(showTrayTitle))
};
VELYN_EXTERN_RECORD(TrayTitleState)

// The groups the tray and the group views offer.
struct GroupsState {
    QList<Group> value;

    // The groups of the mode: rule gives the visible groups (flag `hidden` present and false) other than
    // "GLOBAL", global all of them, direct none. Selections are blanked (`now` empty on every group and
    // member), so that a change of selection alone leaves the state equal.
    static GroupsState of(const QList<Group>& groups, Mode mode);

    VELYN_RECORD(GroupsState, VELYN_FIELD(value))
};
VELYN_EXTERN_RECORD(GroupsState)

// What the system-proxy manager acts on. (`bassDomain` is the bypass list.)
struct ProxyState {
    bool isStart = false;
    bool systemProxy = false;
    QList<QString> bassDomain;
    qint64 port = 0;

    VELYN_RECORD(ProxyState, VELYN_FIELD(isStart), VELYN_FIELD(systemProxy), VELYN_FIELD(bassDomain),
                 VELYN_FIELD(port))
};
VELYN_EXTERN_RECORD(ProxyState)

struct DashboardState {
    QList<DashboardWidget> dashboardWidgets;
    double contentWidth = 0;

    VELYN_RECORD(DashboardState, VELYN_FIELD(dashboardWidgets), VELYN_FIELD(contentWidth))
};
VELYN_EXTERN_RECORD(DashboardState)

// The node that a selection finally resolves to through nested groups, with the latency-test address of
// the last group passed through.
struct SelectedProxyState {
    QString proxyName;
    bool group = false;
    std::optional<QString> testUrl;

    VELYN_RECORD(SelectedProxyState, VELYN_FIELD(proxyName), VELYN_FIELD(group), VELYN_FIELD(testUrl))
};
VELYN_EXTERN_RECORD(SelectedProxyState)

// Follows the chain of groups from `state` to the first name that is no group (or the last group whose
// current node is empty). Stored selections can form a cycle of groups: the chain then ends at the first
// group met a second time, with the state reached there.
SelectedProxyState getRealSelectedProxyState(SelectedProxyState state, const QList<Group>& groups,
                                             const OrderedMap<QString, QString>& selectedMap);

// The resolution from a name: `group` is false only when the name is empty.
SelectedProxyState computeRealSelectedProxyState(const QString& proxyName, const QList<Group>& groups,
                                                 const OrderedMap<QString, QString>& selectedMap);

// The public-address check shown on the dashboard; it starts loading.
struct NetworkDetectionState {
    bool isLoading = true;
    std::optional<IpInfo> ipInfo;

    VELYN_RECORD(NetworkDetectionState, VELYN_FIELD(isLoading), VELYN_FIELD(ipInfo))
};
VELYN_EXTERN_RECORD(NetworkDetectionState)

// The button of an in-app message: its caption and what pressing it does.
struct MessageAction {
    QString label;
    Operation<void()> action;

    friend bool operator==(const MessageAction&, const MessageAction&) = default;
};

// One in-app message of the message queue. Two messages are the same message when id, text and action
// are equal; how long one stays does not make another message of it.
struct CommonMessage {
    QString id;
    QString text;
    std::chrono::milliseconds duration{3000};
    std::optional<MessageAction> actionState;

    friend bool operator==(const CommonMessage& a, const CommonMessage& b) {
        return a.id == b.id && a.text == b.text && a.actionState == b.actionState;
    }
};

// The search of a page: `query` is none while the search field is closed, empty when just opened.
struct AppBarSearchState {
    Operation<void(const QString&)> onSearch;
    bool autoAddSearch = true;
    std::optional<QString> query;

    friend bool operator==(const AppBarSearchState& a, const AppBarSearchState& b) {
        return a.onSearch == b.onSearch && a.query == b.query;
    }
};

// A page scaffold's app-bar state. The actions and the edit state are handles the screen layer gives
// (no page uses them); they compare as the handles they are.
struct AppBarState {
    QList<QVariant> actions;
    std::optional<AppBarSearchState> searchState;
    std::optional<QVariant> editState;

    friend bool operator==(const AppBarState& a, const AppBarState& b) {
        return a.actions == b.actions && a.searchState == b.searchState;
    }
};

} // namespace velyn
