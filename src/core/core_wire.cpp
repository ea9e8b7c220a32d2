/*
 * Converts between JSON and the lines exchanged with the core. An incoming line passes through
 * readCoreLine, which checks field by field and throws JsonReadError at the first one that breaks
 * the form, so a caller gets a complete CoreLine or none. An outgoing command is built by
 * writeCoreCommand, which does not check the method against the name table.
 */
#include "core/core_wire.h"

#include <QSet>

namespace velyn {

namespace {
const QSet<QString>& methodNames() {
    // Built on the first call and shared afterwards. Names match by exact case, so "getconfig" is
    // unknown.
    static const QSet<QString> names{
        "message",         "initClash",       "getIsInit",        "forceGc",
        "shutdown",        "validateConfig",  "updateConfig",     "getConfig",
        "getProxies",      "changeProxy",     "getTraffic",       "getTotalTraffic",
        "resetTraffic",    "asyncTestDelay",  "getConnections",   "closeConnections",
        "resetConnections", "closeConnection", "getExternalProviders", "getExternalProvider",
        "updateGeoData",   "updateExternalProvider", "sideLoadExternalProvider", "startLog",
        "stopLog",         "startListener",   "stopListener",     "getCountryCode",
        "getMemory",       "crash",           "setupConfig",      "deleteFile",
        "setState",        "startTun",        "stopTun",          "getRunTime",
        "updateDns",       "getAndroidVpnOptions", "getCurrentProfileName"};
    return names;
}
} // namespace

bool matchesReplyKind(const Json& value, CoreReplyKind kind) {
    switch (kind) {
    // Accepts null too, so a reply without data still matches.
    case CoreReplyKind::any: return true;
    case CoreReplyKind::boolean: return value.is_boolean();
    case CoreReplyKind::text: return value.is_string();
    case CoreReplyKind::object: return value.is_object();
    }
    return false;
}

bool isCoreMethodName(const QString& name) { return methodNames().contains(name); }

CoreLine readCoreLine(const Json& json) {
    if (!json.is_object())
        throw JsonReadError(JsonReadError::Kind::WrongType, {}, "a core line must be an object");
    CoreLine line;
    const auto method = json.find("method");
    // A null method counts as missing; any other non-text value is a type error.
    if (method == json.end() || method->is_null())
        throw JsonReadError(JsonReadError::Kind::MissingRequired, "method", {});
    if (!method->is_string()) throw JsonReadError(JsonReadError::Kind::WrongType, "method", "expected string");
    line.method = fromStd(method->get_ref<const std::string&>());
    if (!isCoreMethodName(line.method))
        throw JsonReadError(JsonReadError::Kind::UnknownName, "method", method->get<std::string>());
    // Kept whatever its JSON type; an absent key leaves the same null as an explicit one.
    if (const auto data = json.find("data"); data != json.end()) line.data = *data;
    // A null id stays unset like an absent one, while "" is kept as a set but empty text.
    if (const auto id = json.find("id"); id != json.end() && !id->is_null()) {
        if (!id->is_string()) throw JsonReadError(JsonReadError::Kind::WrongType, "id", "expected string");
        line.id = fromStd(id->get_ref<const std::string&>());
    }
    if (const auto code = json.find("code"); code != json.end() && !code->is_null()) {
        // The type test must come first, since converting a text would throw the JSON library's
        // own exception. 0.0 is refused as well, being no integer.
        if (!code->is_number_integer() || (code->get<long long>() != 0 && code->get<long long>() != -1))
            throw JsonReadError(JsonReadError::Kind::UnknownName, "code", code->dump());
        line.success = code->get<long long>() == 0;
    }
    return line;
}

QByteArray writeCoreCommand(const QString& method, const Json& data, const QString& id) {
    Json command = Json::object();
    command["method"] = method.toStdString();
    command["data"] = data;
    command["id"] = id.toStdString();
    // Line feeds inside texts are escaped by dump, so the command stays on one line.
    return QByteArray::fromStdString(command.dump());
}

} // namespace velyn
