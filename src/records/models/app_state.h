#pragma once

#include "common/fixed_list.h"
#include "enum/enums.h"
#include "models/core_protocol.h"
#include "models/delay_map.h"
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

template <typename T> using AppStateList = FixedList<T>;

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
    DelayMap delayMap;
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

    // Defined once in app_state.cpp: copying, destroying and comparing the whole state is a lot of code.
    AppState();
    AppState(const AppState&);
    AppState(AppState&&) noexcept;
    AppState& operator=(const AppState&);
    AppState& operator=(AppState&&) noexcept;
    ~AppState();
    friend bool operator==(const AppState&, const AppState&);
};

// "AppState(isInit: false, backBlock: false, ...)"
template <> struct TextForm<AppState> { static QString of(const AppState& state); };

} // namespace velyn
