#pragma once

#include "enum/action_method.h"
#include "enum/enums.h"
#include "models/clash_config.h"
#include "models/profile.h"
#include "models/record.h"
#include "models/values.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Everything that crosses the socket between the client and the proxy core: commands, replies, events,
// the data of the main commands and the shapes of the replies that the client decodes.

namespace velyn {

// One command to the core. For the parameter records `data` is the record's compact JSON as a text
// (see `commandData`).
struct Action {
    ActionMethod method = ActionMethod::message;
    Json data;
    QString id;

    VELYN_RECORD(Action, VELYN_FIELD(method), VELYN_FIELD(data), VELYN_FIELD(id))
};
VELYN_EXTERN_RECORD(Action)

// A parameter record as the "data" of a command: its compact JSON text, so the record travels encoded
// twice (a JSON string inside the command line).
template <typename Params> Json commandData(const Params& params) {
    return dumpJson(toJson(params)).toStdString();
}

// One line received from the core: a reply, or an event when `id` is empty.
struct ActionResult {
    ActionMethod method = ActionMethod::message;
    Json data;
    std::optional<QString> id;
    ResultType code = ResultType::success;

    // Success holding `data`, or an error whose message is the text form of `data` ("null" for none).
    Result<Json> toResult() const&;
    // The same, taking `data` along rather than copying it (a parsed profile is large).
    Result<Json> toResult() &&;

    VELYN_RECORD(ActionResult, VELYN_FIELD_REQUIRED(method), VELYN_FIELD(data), VELYN_FIELD(id),
                 VELYN_FIELD(code))
};
VELYN_EXTERN_RECORD(ActionResult)

// One event of the core: an object for log, delay and request; a text for loaded (the provider's name)
// and crash (the message).
struct CoreEvent {
    CoreEventType type = CoreEventType::log;
    Json data;

    VELYN_RECORD(CoreEvent, VELYN_FIELD_REQUIRED(type), VELYN_FIELD(data))
};
VELYN_EXTERN_RECORD(CoreEvent)

// The result of one latency test; no value while unknown.
struct Delay {
    QString name;
    QString url;
    std::optional<qint64> value; // milliseconds

    VELYN_RECORD(Delay, VELYN_FIELD_REQUIRED(name), VELYN_FIELD_REQUIRED(url),
                 VELYN_FIELD_CODEC(value, "value", codec::Truncating<std::optional<qint64>>))
};
VELYN_EXTERN_RECORD(Delay)

// The reply to the query of all nodes and groups: each by its name as the core gives it, and the names in
// the core's order.
struct ProxiesData {
    OrderedMap<QString, Json> proxies;
    QList<QString> all;

    VELYN_RECORD(ProxiesData, VELYN_FIELD_REQUIRED(proxies), VELYN_FIELD_REQUIRED(all))
};
VELYN_EXTERN_RECORD(ProxiesData)

// The core's provider counters, whose keys are capitalised ("Upload", ...); no object gives none.
std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json& json);

namespace codec {
// "subscription-info" of a provider: read from the core's capitalised keys, written with the
// subscription record's own.
struct CoreSubscriptionInfo {
    static std::optional<SubscriptionInfo> read(const Json& json);
    static Json write(const std::optional<SubscriptionInfo>& info);
};
} // namespace codec

// One proxy or rule provider of the core.
struct ExternalProvider {
    QString name;
    QString type;
    std::optional<QString> path;
    qint64 count = 0;
    std::optional<SubscriptionInfo> subscriptionInfo;
    QString vehicleType;
    QDateTime updateAt;

    VELYN_RECORD(ExternalProvider, VELYN_FIELD_REQUIRED(name), VELYN_FIELD_REQUIRED(type), VELYN_FIELD(path),
                 VELYN_FIELD_CODEC_REQUIRED(count, "count", codec::Truncating<qint64>),
                 VELYN_FIELD_CODEC(subscriptionInfo, "subscription-info", codec::CoreSubscriptionInfo),
                 VELYN_FIELD_KEY_REQUIRED(vehicleType, "vehicle-type"),
                 VELYN_FIELD_KEY_REQUIRED(updateAt, "update-at"))
};
VELYN_EXTERN_RECORD(ExternalProvider)

// The data of the setup command.
struct SetupParams {
    OrderedMap<QString, QString> selectedMap;
    QString testUrl;

    VELYN_RECORD(SetupParams, VELYN_FIELD_KEY(selectedMap, "selected-map"),
                 VELYN_FIELD_KEY(testUrl, "test-url"))
};
VELYN_EXTERN_RECORD(SetupParams)

// The live core settings that change without a new setup.
struct UpdateParams {
    Tun tun;
    qint64 mixedPort = 7890;
    bool allowLan = false;
    FindProcessMode findProcessMode = FindProcessMode::always;
    Mode mode = Mode::rule;
    LogLevel logLevel = LogLevel::error;
    bool ipv6 = false;
    bool tcpConcurrent = true;
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    bool unifiedDelay = true;

    VELYN_RECORD(UpdateParams, VELYN_FIELD(tun), VELYN_FIELD_KEY(mixedPort, "mixed-port"),
                 VELYN_FIELD_KEY(allowLan, "allow-lan"),
                 VELYN_FIELD_KEY(findProcessMode, "find-process-mode"), VELYN_FIELD(mode),
                 VELYN_FIELD_KEY(logLevel, "log-level"), VELYN_FIELD(ipv6),
                 VELYN_FIELD_KEY(tcpConcurrent, "tcp-concurrent"),
                 VELYN_FIELD_KEY(externalController, "external-controller"),
                 VELYN_FIELD_KEY(unifiedDelay, "unified-delay"))
};
VELYN_EXTERN_RECORD(UpdateParams)

// The data of the initialisation command.
struct InitParams {
    QString homeDir;
    qint64 version = 0; // the operating system's major version

    VELYN_RECORD(InitParams, VELYN_FIELD_KEY(homeDir, "home-dir"), VELYN_FIELD(version))
};
VELYN_EXTERN_RECORD(InitParams)

struct ChangeProxyParams {
    QString groupName;
    QString proxyName;

    VELYN_RECORD(ChangeProxyParams, VELYN_FIELD_KEY(groupName, "group-name"),
                 VELYN_FIELD_KEY(proxyName, "proxy-name"))
};
VELYN_EXTERN_RECORD(ChangeProxyParams)

// The kind and the file name of one geo-data file.
struct UpdateGeoDataParams {
    QString geoType;
    QString geoName;

    VELYN_RECORD(UpdateGeoDataParams, VELYN_FIELD_KEY(geoType, "geo-type"),
                 VELYN_FIELD_KEY(geoName, "geo-name"))
};
VELYN_EXTERN_RECORD(UpdateGeoDataParams)

} // namespace velyn
