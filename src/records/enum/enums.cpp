/*
 * Holds the values tied to enumerators that their names alone do not give: stored forms,
 * configuration spellings, colours and width classes. The argument of velynEnumStored only selects
 * the enumeration; enumToJson and enumFromJson then take the array position as the enumerator's
 * number. Those arrays are built at first use and shared afterwards.
 */
#include "enum/enums.h"

#include <QStringList>

#include <stdexcept>

namespace velyn {

const std::array<Json, 2>& velynEnumStored(ResultType) {
    // Order must follow the declaration: error is enumerator 1, so it is written as -1.
    static const std::array<Json, 2> stored{Json(0), Json(-1)};
    return stored;
}

const std::array<Json, 4>& velynEnumStored(DnsMode) {
    static const std::array<Json, 4> stored{Json("normal"), Json("fake-ip"), Json("redir-host"), Json("hosts")};
    return stored;
}

const std::array<Json, 2>& velynEnumStored(ExternalControllerStatus) {
    static const std::array<Json, 2> stored{Json(""), Json("127.0.0.1:9090")};
    return stored;
}

GroupType parseProfileGroupType(const QString& text) {
    // These spellings differ from the enumerator names, so enumFromName would not find them.
    if (text == QLatin1String("url-test")) return GroupType::URLTest;
    if (text == QLatin1String("select")) return GroupType::Selector;
    if (text == QLatin1String("fallback")) return GroupType::Fallback;
    if (text == QLatin1String("load-balance")) return GroupType::LoadBalance;
    if (text == QLatin1String("relay")) return GroupType::Relay;
    throw JsonReadError(JsonReadError::Kind::UnknownName, {},
                        "unimplemented group type \"" + text.toStdString() + "\"");
}

const QStringList& groupTypeValueList() {
    static const QStringList names = [] {
        QStringList list;
        for (GroupType type : enumValues<GroupType>()) list << enumQName(type);
        return list;
    }();
    return names;
}

std::optional<QColor> logLevelColor(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return QColor::fromRgba(0xFFBDBDBD);
    case LogLevel::info: return std::nullopt;
    case LogLevel::warning: {
        // The orange accent darkened by 0.1 of HSL lightness.
        const QColor accent = QColor::fromRgba(0xFFFFAB40);
        float h, s, l, a;
        accent.getHslF(&h, &s, &l, &a);
        // The accent's lightness of about 0.63 becomes 0.53; the clamp keeps it within the range
        // fromHslF accepts.
        QColor darker = QColor::fromHslF(h, s, std::clamp(l - 0.1f, 0.0f, 1.0f), a);
        return darker.toRgb();
    }
    case LogLevel::error: return QColor::fromRgba(0xFFFF5252);
    case LogLevel::silent: return QColor::fromRgba(0xFF616161);
    }
    // Reached only by a number cast to LogLevel from outside its enumerators.
    return std::nullopt;
}

ViewMode viewModeForWidth(double width) {
    // Both bounds are inclusive: 600 is mobile, 840 still laptop.
    if (width <= 600) return ViewMode::mobile;
    if (width <= 840) return ViewMode::laptop;
    return ViewMode::desktop;
}

} // namespace velyn
