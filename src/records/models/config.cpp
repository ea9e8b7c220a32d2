/*
 * Supplies the default lists and theme of the settings document and reads the document with its
 * parts. Failures are treated in two ways: the card list and the theme fall back to their defaults
 * as a whole, while the app settings and the document itself replace only null and pass other
 * failures on. The codecs check the kind of JSON value before they call a catching reader.
 */
#include "models/config.h"

namespace velyn {

// Built on the first call and shared by reference afterwards, so member initialisers can use it
// whatever the order of static initialisation.
const QList<DashboardWidget>& defaultDashboardWidgets() {
    static const QList<DashboardWidget> widgets{
        DashboardWidget::networkSpeed, DashboardWidget::systemProxyButton, DashboardWidget::tunButton,
        DashboardWidget::outboundMode, DashboardWidget::networkDetection,  DashboardWidget::trafficUsage,
        DashboardWidget::intranetIp,
    };
    return widgets;
}

QList<DashboardWidget> dashboardWidgetsSafeFormJson(const Json& json) {
    if (json.is_null())
        return defaultDashboardWidgets();
    return fromJsonOr<QList<DashboardWidget>>(json, defaultDashboardWidgets());
}

const QList<QString>& defaultBypassDomain() {
    static const QList<QString> domains{
        QStringLiteral("*baidu.com"),     QStringLiteral("*bdstatic.com"), QStringLiteral("*qq.com"),
        QStringLiteral("www.taobao.com"), QStringLiteral("*alicdn.com"),   QStringLiteral("localhost"),
        QStringLiteral("*.local"),        QStringLiteral("127.*"),         QStringLiteral("10.*"),
        QStringLiteral("172.16.*"),       QStringLiteral("172.17.*"),      QStringLiteral("172.18.*"),
        QStringLiteral("172.19.*"),       QStringLiteral("172.2*"),        QStringLiteral("172.30.*"),
        QStringLiteral("172.31.*"),       QStringLiteral("192.168.*"),
    };
    return domains;
}

// Held as 64-bit values because an opaque colour exceeds a signed 32-bit integer: 0xFF795548 is
// 4286141768, above 2147483647.
const QList<qint64>& defaultPrimaryColors() {
    static const QList<qint64> colors{0xFF795548, 0xFF03A9F4, 0xFFFFFF00, 0xFFBBC9CC,
                                      0xFFABD397, 0xFFD8C0C3, 0xFF665390};
    return colors;
}

const ThemeProps& defaultThemeProps() {
    // Differs from a plain ThemeProps{}, whose primaryColor is empty; code that needs the default
    // theme must call this function.
    static const ThemeProps theme = [] {
        ThemeProps props;
        props.primaryColor = 0xFFD8C0C3;
        return props;
    }();
    return theme;
}

// Unlike the theme reader, this one does not catch: a field that fails to read fails the caller's
// read too.
AppSettingProps AppSettingProps::safeFromJson(const Json& json) {
    if (json.is_null())
        return AppSettingProps{};
    return fromJson<AppSettingProps>(json);
}

ThemeProps ThemeProps::safeFromJson(const Json& json) {
    if (json.is_null())
        return defaultThemeProps();
    return fromJsonOr<ThemeProps>(json, defaultThemeProps());
}

// One bad side discards both: a stored 800 x 0 opens as 680 x 580, not 800 x 580.
QSizeF WindowProps::size() const {
    if (width <= 0 || height <= 0)
        return {680, 580};
    return storedSize();
}

Config Config::realFromJson(const Json& json) {
    if (json.is_null())
        return Config{};
    return fromJson<Config>(json);
}

namespace codec {

// The check comes first because the catching reader would turn a value of any kind into the
// default cards. So a text here is refused, while a list with one unknown name still gives the
// defaults.
QList<DashboardWidget> DashboardWidgets::read(const Json& json) {
    if (!json.is_array())
        detail::wrongType("array", json);
    return dashboardWidgetsSafeFormJson(json);
}

Json DashboardWidgets::write(const QList<DashboardWidget>& widgets) {
    return toJson(widgets);
}

// As with the cards, a theme given as a number is refused, but an object with an unreadable field
// becomes the default theme.
ThemeProps ThemePart::read(const Json& json) {
    if (!json.is_object())
        detail::wrongType("object", json);
    return ThemeProps::safeFromJson(json);
}

Json ThemePart::write(const ThemeProps& theme) {
    return toJson(theme);
}

} // namespace codec

// The codecs and text forms of the records declared in config.h, compiled once here.
VELYN_INSTANTIATE_RECORD(HotKeyAction)
VELYN_INSTANTIATE_RECORD(AppSettingProps)
VELYN_INSTANTIATE_RECORD(DAVProps)
VELYN_INSTANTIATE_RECORD(NetworkProps)
VELYN_INSTANTIATE_RECORD(AccessControlProps)
VELYN_INSTANTIATE_RECORD(VpnProps)
VELYN_INSTANTIATE_RECORD(TextScale)
VELYN_INSTANTIATE_RECORD(ThemeProps)
VELYN_INSTANTIATE_RECORD(ProxiesStyleProps)
VELYN_INSTANTIATE_RECORD(WindowProps)
VELYN_INSTANTIATE_RECORD(Config)
VELYN_DEFINE_LARGE_RECORD(Config)

} // namespace velyn
