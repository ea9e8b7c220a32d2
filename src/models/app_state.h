#pragma once

#include "enum/enums.h"
#include "models/core_protocol.h"
#include "models/log.h"
#include "models/proxy_group.h"
#include "models/record.h"
#include "models/tracker_info.h"
#include "models/traffic.h"
#include "models/values.h"
#include "models/view_state.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace velyn {

// Note for integration: `AppStateBoundedList` stands in for the bounded list `FixedList<T>` of
// common/fixed_list.h until both meet. AppState uses only what both share (construction from capacity and
// items, `maxLength()`, `list()`, identity equality), so the alias below becomes `FixedList<T>` and this
// stand-in goes.
template <typename T> class AppStateBoundedList {
public:
    explicit AppStateBoundedList(qsizetype maxLength = 0, QList<T> items = {})
        : m_maxLength(maxLength)
        , m_items(std::make_shared<QList<T>>(std::move(items))) {
        if (m_maxLength > 0 && m_items->size() > m_maxLength)
            m_items->remove(0, m_items->size() - m_maxLength);
    }

    qsizetype maxLength() const { return m_maxLength; }
    QList<T> list() const { return *m_items; }

    // A bounded list is equal only to itself (and to the copies of this handle).
    friend bool operator==(const AppStateBoundedList& a, const AppStateBoundedList& b) {
        return a.m_items == b.m_items;
    }

private:
    qsizetype m_maxLength;
    std::shared_ptr<QList<T>> m_items;
};

template <typename T> using AppStateList = AppStateBoundedList<T>;

// The system bar's overlay style that the home shell applies; the toolkit's own style unless set.
VELYN_ENUM(SystemUiOverlayStyle, standard, light, dark)

// The start values of the run-time state, created once at start-up; one app-state notifier takes its first
// state from each field (`loading` seeds none). Never changed, copied or stored; it has no JSON form.
struct AppState {
    bool isInit = false;
    bool backBlock = false;
    PageLabel pageLabel = PageLabel::dashboard;
    QList<Package> packages;
    qint64 sortNum = 0;
    QSizeF viewSize{0, 0};
    double sideWidth = 0;
    OrderedMap<QString, OrderedMap<QString, std::optional<qint64>>> delayMap;
    QList<Group> groups;
    qint64 checkIpNum = 0;
    Brightness brightness = Brightness::light;
    std::optional<qint64> runTime;
    QList<ExternalProvider> providers;
    std::optional<QString> localIp;
    AppStateList<TrackerInfo> requests{kRequestsCapacity};
    qint64 version = 0;
    AppStateList<Log> logs{kLogsCapacity};
    AppStateList<Traffic> traffics{kTrafficsCapacity};
    Traffic totalTraffic;
    bool realTunEnable = false;
    bool loading = false;
    SystemUiOverlayStyle systemUiOverlayStyle = SystemUiOverlayStyle::standard;
    CoreStatus coreStatus = CoreStatus::connecting;

    static constexpr qsizetype kRequestsCapacity = 1000;
    static constexpr qsizetype kLogsCapacity = 1000;
    static constexpr qsizetype kTrafficsCapacity = 30;

    // The record of the start-up: the system's appearance and major version, new empty bounded lists,
    // every other field at its start value.
    static AppState initial(Brightness brightness, qint64 version);

    friend bool operator==(const AppState&, const AppState&) = default;
};

// "AppState(isInit: false, backBlock: false, ...)"
template <> struct TextForm<AppState> { static QString of(const AppState& state); };

} // namespace velyn
