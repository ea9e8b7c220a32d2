#pragma once

#include "enum/enums.h"
#include "models/operation.h"
#include "models/record.h"
#include "models/tuples.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace velyn {

// One of the user's override scripts. Its JavaScript lives in a file of the scripts folder named by the
// identifier, not in the record.
struct Script {
    qint64 id = 0;
    QString label;
    QDateTime lastUpdateTime;

    VELYN_RECORD(Script, VELYN_FIELD(id), VELYN_FIELD(label), VELYN_FIELD(lastUpdateTime))
};
VELYN_EXTERN_RECORD(Script)

// The first script with the identifier; none for no identifier.
std::optional<Script> getScript(const QList<Script>& scripts, std::optional<qint64> id);

// A script's JavaScript read from its file (the script's path of the application paths), or none when the
// file does not exist. A file that exists but cannot be read fails with the reason. Read on a worker.
QCoro::Task<std::optional<QString>> scriptContent(QString path);

// A reply of a public-address lookup service that lacks the expected texts.
// Note for integration: this is the same kind of failure as `FormatError` of common/utils.h and can become
// an alias of it once both meet.
class IpInfoFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The answer of a public-address lookup. One factory per lookup service, in the services' order; each
// fails with IpInfoFormatError("invalid json") unless both of its keys hold texts.
struct IpInfo {
    QString ip;
    QString countryCode;

    static IpInfo fromLookup1Json(const Json& json);
    static IpInfo fromLookup2Json(const Json& json);
    static IpInfo fromLookup3Json(const Json& json);
    static IpInfo fromLookup4Json(const Json& json);
    static IpInfo fromLookup5Json(const Json& json);
    static IpInfo fromLookup6Json(const Json& json);
    static IpInfo fromLookup7Json(const Json& json);

    VELYN_RECORD(IpInfo, VELYN_FIELD(ip), VELYN_FIELD(countryCode))
};
VELYN_EXTERN_RECORD(IpInfo)

// The outcome of a guarded operation.
template <typename T> struct Result {
    std::optional<T> data;
    ResultType type = ResultType::success;
    QString message;

    static Result success(T value) { return Result{std::move(value), ResultType::success, QString()}; }
    static Result error(QString message) {
        return Result{std::nullopt, ResultType::error, std::move(message)};
    }

    bool isSuccess() const { return type == ResultType::success; }

    friend bool operator==(const Result&, const Result&) = default;
};

template <typename T> struct TextForm<Result<T>> {
    static QString of(const Result<T>& result) {
        return QStringLiteral("Result<") + typeNameOf<T>() + QStringLiteral(">(data: ") +
               toText(result.data) + QStringLiteral(", type: ") + toText(result.type) +
               QStringLiteral(", message: ") + result.message + QLatin1Char(')');
    }
};

// The facts of a file on disk.
struct FileInfo {
    qint64 size = 0;
    QDateTime lastModified;

    // "1.5MB  ·  3 days ago": the size, then the age text that `ageText` gives for `lastModified` (the
    // localised "how long ago" of the date-time helpers).
    QString desc(const std::function<QString(const QDateTime&)>& ageText) const;

    VELYN_RECORD(FileInfo, VELYN_FIELD(size), VELYN_FIELD(lastModified))
};
VELYN_EXTERN_RECORD(FileInfo)

// One entry being edited in a list or map editing page: its caption, its current value (empty for a new
// entry) and the check of an entered text, which gives an error text or none.
struct Field {
    QString label;
    QString value;
    Operation<std::optional<QString>(const QString&)> validator;

    friend bool operator==(const Field&, const Field&) = default;
};

// An entry of the application-package list; that list is always empty on this platform.
struct Package {
    QString packageName;

    VELYN_RECORD(Package, VELYN_FIELD(packageName))
};
VELYN_EXTERN_RECORD(Package)

} // namespace velyn
