/*
 * Finds scripts by identifier, loads script text on a worker thread, converts address-lookup
 * replies and describes files. readScriptFile reports its outcome in a ScriptFile, which
 * scriptContent awaits and turns into a value or an exception. The lookup factories differ only in
 * the keys they give to ipInfoFrom.
 */
#include "models/values.h"

#include "common/extensions.h"

#include "models/traffic.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace velyn {

std::optional<Script> getScript(const QList<Script>& scripts, std::optional<qint64> id) {
    if (!id)
        return std::nullopt;
    for (const auto& script : scripts)
        if (script.id == *id)
            return script;
    return std::nullopt;
}

namespace {
// Three outcomes: `text` set means the file was read, even if it was empty; both members empty
// means there is no file; a non-empty `failure` means that opening or reading failed.
struct ScriptFile {
    std::optional<QString> text;
    QString failure;
};

ScriptFile readScriptFile(const QString& path) {
    QFile file(path);
    // Tested before opening, because open would fail for a missing file as well and make an absent
    // script look like an error.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own and returns whatever it got, so without this check
    // a partly read script would pass as complete.
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    return {QString::fromUtf8(bytes), QString()};
}

IpInfo ipInfoFrom(const Json& json, const char* ipKey, const char* countryKey) {
    if (json.is_object()) {
        const auto ip = json.find(ipKey);
        const auto country = json.find(countryKey);
        if (ip != json.end() && ip->is_string() && country != json.end() && country->is_string())
            return IpInfo{fromStd(ip->get_ref<const std::string&>()),
                          fromStd(country->get_ref<const std::string&>())};
    }
    throw IpInfoFormatError("invalid json");
}
} // namespace

// `path` is taken by value because the error message needs it after the suspension, when a string
// of the caller might be gone.
QCoro::Task<std::optional<QString>> scriptContent(QString path) {
    // The future is kept in its own statement: temporaries inside a co_await expression are fragile.
    QFuture<ScriptFile> reading = QtConcurrent::run(readScriptFile, path);
    const ScriptFile file = co_await reading;
    if (!file.failure.isEmpty())
        throw std::runtime_error("Cannot read the script " + path.toStdString() + ": " +
                                 file.failure.toStdString());
    co_return file.text;
}

IpInfo IpInfo::fromLookup1Json(const Json& json) {
    return ipInfoFrom(json, "ip", "country_code");
}
IpInfo IpInfo::fromLookup2Json(const Json& json) {
    return ipInfoFrom(json, "ip", "cc");
}
IpInfo IpInfo::fromLookup3Json(const Json& json) {
    return ipInfoFrom(json, "ip", "country_code");
}
IpInfo IpInfo::fromLookup4Json(const Json& json) {
    return ipInfoFrom(json, "ip", "cc");
}
IpInfo IpInfo::fromLookup5Json(const Json& json) {
    return ipInfoFrom(json, "query", "countryCode");
}
IpInfo IpInfo::fromLookup6Json(const Json& json) {
    return ipInfoFrom(json, "ip", "country_code");
}
IpInfo IpInfo::fromLookup7Json(const Json& json) {
    return ipInfoFrom(json, "ip", "country");
}

// `ageText` is called unconditionally, so it must hold a function; an empty one throws
// std::bad_function_call.
QString FileInfo::desc(const std::function<QString(const QDateTime&)>& ageText) const {
    return show(traffic(double(size))) + QStringLiteral("  ·  ") + ageText(lastModified);
}

// The codecs and text forms of the records declared in values.h, compiled once here.
VELYN_INSTANTIATE_RECORD(Script)
VELYN_INSTANTIATE_RECORD(IpInfo)
VELYN_INSTANTIATE_RECORD(FileInfo)
VELYN_INSTANTIATE_RECORD(Package)

} // namespace velyn
