#pragma once

#include "enum/enums.h"
#include "models/clash_config.h"
#include "models/record.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

// The settings document: everything the user can set, stored as one camelCase JSON text.

namespace velyn {

// The toolkit's theme settings, stored by name.
VELYN_ENUM(ThemeMode, system, light, dark)
VELYN_ENUM(SchemeVariant, tonalSpot, fidelity, monochrome, neutral, vibrant, expressive, content, rainbow,
           fruitSalad)

// One global hot key: registered only when it has a key and at least one modifier.
struct HotKeyAction {
    HotAction action = HotAction::start;
    std::optional<qint64> key; // USB HID usage code of the physical key
    OrderedSet<KeyboardModifier> modifiers;

    VELYN_RECORD(HotKeyAction, VELYN_FIELD_REQUIRED(action),
                 VELYN_FIELD_CODEC(key, "key", codec::Truncating<std::optional<qint64>>),
                 VELYN_FIELD(modifiers))
};
VELYN_EXTERN_RECORD(HotKeyAction)

// The dashboard cards shown when the user has chosen none.
const QList<DashboardWidget>& defaultDashboardWidgets();

// The card list of the stored settings: none, or a list with any element that is no card name, gives the
// default cards. Never fails.
QList<DashboardWidget> dashboardWidgetsSafeFormJson(const Json& json);

namespace codec {
// "dashboardWidgets": when given, the value must be a list, which the catching reader then reads.
struct DashboardWidgets {
    static QList<DashboardWidget> read(const Json& json);
    static Json write(const QList<DashboardWidget>& widgets);
};
} // namespace codec

struct AppSettingProps {
    std::optional<QString> locale; // none follows the system
    QList<DashboardWidget> dashboardWidgets = defaultDashboardWidgets();
    bool onlyStatisticsProxy = false;
    bool autoLaunch = false;
    bool silentLaunch = false;
    bool autoRun = false;
    bool openLogs = false;
    bool closeConnections = true;
    QString testUrl = defaultTestUrl();
    bool isAnimateToPage = true;
    bool autoCheckUpdate = true;
    bool showLabel = false;
    bool showNodeType = false;
    bool disclaimerAccepted = false;
    bool crashlyticsTip = false;
    bool crashlytics = false;
    bool minimizeOnExit = true;
    bool hidden = false;
    bool developerMode = false;
    RestoreStrategy restoreStrategy = RestoreStrategy::compatible;
    bool showTrayTitle = true;

    // The latency-test address: a public address that answers HTTP 204.
    static QString defaultTestUrl() { return QStringLiteral("https://www.gstatic.com/generate_204"); }

    // None gives the defaults.
    static AppSettingProps safeFromJson(const Json& json);

    VELYN_RECORD(AppSettingProps, VELYN_FIELD(locale),
                 VELYN_FIELD_CODEC(dashboardWidgets, "dashboardWidgets", codec::DashboardWidgets),
                 VELYN_FIELD(onlyStatisticsProxy), VELYN_FIELD(autoLaunch), VELYN_FIELD(silentLaunch),
                 VELYN_FIELD(autoRun), VELYN_FIELD(openLogs), VELYN_FIELD(closeConnections),
                 VELYN_FIELD(testUrl), VELYN_FIELD(isAnimateToPage), VELYN_FIELD(autoCheckUpdate),
                 VELYN_FIELD(showLabel), VELYN_FIELD(showNodeType), VELYN_FIELD(disclaimerAccepted),
                 VELYN_FIELD(crashlyticsTip), VELYN_FIELD(crashlytics), VELYN_FIELD(minimizeOnExit),
                 VELYN_FIELD(hidden), VELYN_FIELD(developerMode), VELYN_FIELD(restoreStrategy),
                 VELYN_FIELD(showTrayTitle))
};
VELYN_EXTERN_RECORD(AppSettingProps)

// WebDAV backup settings. The password lives in the platform's credential store: it is read from a
// document that still carries it, but never written to JSON nor shown in the text form.
struct DAVProps {
    QString uri;
    QString user;
    QString password;
    QString fileName = QStringLiteral("backup.zip");

    VELYN_RECORD(DAVProps, VELYN_FIELD_REQUIRED(uri), VELYN_FIELD_REQUIRED(user),
                 VELYN_FIELD_SECRET(password), VELYN_FIELD(fileName))
};
VELYN_EXTERN_RECORD(DAVProps)

// The hosts and patterns that bypass the system proxy by default.
const QList<QString>& defaultBypassDomain();

struct NetworkProps {
    bool systemProxy = true;
    QList<QString> bypassDomain = defaultBypassDomain();
    RouteMode routeMode = RouteMode::config;
    bool autoSetSystemDns = true;
    bool appendSystemDns = false;

    VELYN_RECORD(NetworkProps, VELYN_FIELD(systemProxy), VELYN_FIELD(bypassDomain), VELYN_FIELD(routeMode),
                 VELYN_FIELD(autoSetSystemDns), VELYN_FIELD(appendSystemDns))
};
VELYN_EXTERN_RECORD(NetworkProps)

struct AccessControlProps {
    bool enable = false;
    AccessControlMode mode = AccessControlMode::rejectSelected;
    QList<QString> acceptList;
    QList<QString> rejectList;
    AccessSortType sort = AccessSortType::none;
    bool isFilterSystemApp = true;
    bool isFilterNonInternetApp = true;

    VELYN_RECORD(AccessControlProps, VELYN_FIELD(enable), VELYN_FIELD(mode), VELYN_FIELD(acceptList),
                 VELYN_FIELD(rejectList), VELYN_FIELD(sort), VELYN_FIELD(isFilterSystemApp),
                 VELYN_FIELD(isFilterNonInternetApp))
};
VELYN_EXTERN_RECORD(AccessControlProps)

struct VpnProps {
    bool enable = true;
    bool systemProxy = true;
    bool ipv6 = false;
    bool allowBypass = true;
    bool dnsHijacking = false;
    AccessControlProps accessControlProps;

    VELYN_RECORD(VpnProps, VELYN_FIELD(enable), VELYN_FIELD(systemProxy), VELYN_FIELD(ipv6),
                 VELYN_FIELD(allowBypass), VELYN_FIELD(dnsHijacking), VELYN_FIELD(accessControlProps))
};
VELYN_EXTERN_RECORD(VpnProps)

struct TextScale {
    bool enable = false;
    double scale = 1.0;

    VELYN_RECORD(TextScale, VELYN_FIELD(enable), VELYN_FIELD(scale))
};
VELYN_EXTERN_RECORD(TextScale)

// The preset primary colours, 32-bit ARGB.
const QList<qint64>& defaultPrimaryColors();

struct ThemeProps {
    std::optional<qint64> primaryColor; // 32-bit ARGB
    QList<qint64> primaryColors = defaultPrimaryColors();
    ThemeMode themeMode = ThemeMode::dark;
    SchemeVariant schemeVariant = SchemeVariant::content;
    bool pureBlack = false;
    TextScale textScale;

    // None, or a theme part that does not read, gives `defaultThemeProps`. Never fails.
    static ThemeProps safeFromJson(const Json& json);

    VELYN_RECORD(ThemeProps,
                 VELYN_FIELD_CODEC(primaryColor, "primaryColor", codec::Truncating<std::optional<qint64>>),
                 VELYN_FIELD_CODEC(primaryColors, "primaryColors", codec::Truncating<QList<qint64>>),
                 VELYN_FIELD(themeMode), VELYN_FIELD(schemeVariant), VELYN_FIELD(pureBlack),
                 VELYN_FIELD(textScale))
};
VELYN_EXTERN_RECORD(ThemeProps)

// The theme of a document that has none: the constructor's defaults with the sixth preset as the primary
// colour.
const ThemeProps& defaultThemeProps();

struct ProxiesStyleProps {
    ProxiesType type = ProxiesType::tab;
    ProxiesSortType sortType = ProxiesSortType::none;
    ProxiesLayout layout = ProxiesLayout::standard;
    ProxiesIconStyle iconStyle = ProxiesIconStyle::standard;
    ProxyCardType cardType = ProxyCardType::expand;

    VELYN_RECORD(ProxiesStyleProps, VELYN_FIELD(type), VELYN_FIELD(sortType), VELYN_FIELD(layout),
                 VELYN_FIELD(iconStyle), VELYN_FIELD(cardType))
};
VELYN_EXTERN_RECORD(ProxiesStyleProps)

// The window geometry after the last resize. Nothing sets `top` or `left`.
struct WindowProps {
    double width = 0;
    double height = 0;
    std::optional<double> top;
    std::optional<double> left;

    // The size to open the window with: 680 x 580 unless both sides are positive.
    QSizeF size() const;
    QSizeF storedSize() const { return {width, height}; }

    VELYN_RECORD(WindowProps, VELYN_FIELD(width), VELYN_FIELD(height), VELYN_FIELD(top), VELYN_FIELD(left))
};
VELYN_EXTERN_RECORD(WindowProps)

namespace codec {
// "themeProps": an object or null, read by the catching theme reader.
struct ThemePart {
    static ThemeProps read(const Json& json);
    static Json write(const ThemeProps& theme);
};
} // namespace codec

struct Config {
    std::optional<qint64> currentProfileId;
    bool overrideDns = false;
    QList<HotKeyAction> hotKeyActions;
    AppSettingProps appSettingProps;
    std::optional<DAVProps> davProps;
    NetworkProps networkProps;
    VpnProps vpnProps;
    ThemeProps themeProps = defaultThemeProps();
    ProxiesStyleProps proxiesStyleProps;
    WindowProps windowProps;
    ClashConfig patchClashConfig;

    // The stored document; null (no document) gives every default. Any failure that no part catches fails
    // the whole read.
    static Config realFromJson(const Json& json);

    VELYN_LARGE_RECORD(Config,
                 VELYN_FIELD_CODEC(currentProfileId, "currentProfileId",
                                   codec::Truncating<std::optional<qint64>>),
                 VELYN_FIELD(overrideDns), VELYN_FIELD(hotKeyActions), VELYN_FIELD(appSettingProps),
                 VELYN_FIELD(davProps), VELYN_FIELD(networkProps), VELYN_FIELD(vpnProps),
                 VELYN_FIELD_CODEC(themeProps, "themeProps", codec::ThemePart),
                 VELYN_FIELD(proxiesStyleProps), VELYN_FIELD(windowProps), VELYN_FIELD(patchClashConfig))
};
VELYN_EXTERN_RECORD(Config)

} // namespace velyn
