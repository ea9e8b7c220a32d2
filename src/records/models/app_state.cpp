/*
 * Holds the out-of-line parts of the start-up state: its special members, its comparison, its
 * first value and its text form. The defaulted operations follow the struct's fields on their own,
 * while the text form names each field by hand, so a field added to the struct shows up in the
 * text only when it is added there too.
 */
#include "models/app_state.h"

#include <QStringList>

namespace velyn {

AppState::AppState() = default;
AppState::AppState(const AppState&) = default;
AppState::AppState(AppState&&) noexcept = default;
AppState& AppState::operator=(const AppState&) = default;
AppState& AppState::operator=(AppState&&) noexcept = default;
AppState::~AppState() = default;
bool operator==(const AppState&, const AppState&) = default;

// Only these two values come from the caller; the rest keep the initialisers in the header, so the
// lists start empty with room for 1000 requests, 1000 logs and 30 traffics.
AppState AppState::initial(Brightness brightness, qint64 version) {
    AppState state;
    state.brightness = brightness;
    state.version = version;
    return state;
}

QString TextForm<AppState>::of(const AppState& s) {
    const auto size = [](const QSizeF& value) {
        return QStringLiteral("Size(") + toText(value.width()) + QStringLiteral(", ") +
               toText(value.height()) + QLatin1Char(')');
    };
    // Same order as the struct's declaration. The three bounded lists are passed on through
    // list(), with the entries they hold, so the text of a long-running state can be large.
    const QStringList fields{
        QStringLiteral("isInit: ") + toText(s.isInit),
        QStringLiteral("backBlock: ") + toText(s.backBlock),
        QStringLiteral("pageLabel: ") + toText(s.pageLabel),
        QStringLiteral("packages: ") + toText(s.packages),
        QStringLiteral("sortNum: ") + toText(s.sortNum),
        QStringLiteral("viewSize: ") + size(s.viewSize),
        QStringLiteral("sideWidth: ") + toText(s.sideWidth),
        QStringLiteral("delayMap: ") + toText(s.delayMap),
        QStringLiteral("groups: ") + toText(s.groups),
        QStringLiteral("checkIpNum: ") + toText(s.checkIpNum),
        QStringLiteral("brightness: ") + toText(s.brightness),
        QStringLiteral("runTime: ") + toText(s.runTime),
        QStringLiteral("providers: ") + toText(s.providers),
        QStringLiteral("localIp: ") + toText(s.localIp),
        QStringLiteral("requests: ") + toText(s.requests.list()),
        QStringLiteral("version: ") + toText(s.version),
        QStringLiteral("logs: ") + toText(s.logs.list()),
        QStringLiteral("traffics: ") + toText(s.traffics.list()),
        QStringLiteral("totalTraffic: ") + toText(s.totalTraffic),
        QStringLiteral("realTunEnable: ") + toText(s.realTunEnable),
        QStringLiteral("loading: ") + toText(s.loading),
        QStringLiteral("systemUiOverlayStyle: ") + toText(s.systemUiOverlayStyle),
        QStringLiteral("coreStatus: ") + toText(s.coreStatus),
    };
    return QStringLiteral("AppState(") + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace velyn
