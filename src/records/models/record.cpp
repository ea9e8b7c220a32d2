/*
 * Holds the non-template half of the record codecs: readers and writers for booleans, texts, free
 * JSON, date-times and durations, and the helpers that the header's templates call for each field.
 * A reader checks the JSON type first and throws JsonReadError without a location; the list, map
 * and record readers add the index or key as the error passes up through them. No state is kept
 * between calls.
 */
#include "models/record.h"

#include <charconv>
#include <vector>

namespace velyn {

namespace detail {

void wrongType(const char* expected, const Json& json) {
    throw JsonReadError(JsonReadError::Kind::WrongType, {},
                        std::string("expected ") + expected + ", got " + json.type_name());
}

// Shares its kind with a type mismatch, so only the message tells the two apart.
void outOfRange(const Json& json) {
    throw JsonReadError(JsonReadError::Kind::WrongType, {}, "number out of range: " + json.dump());
}

void notAnObject(std::string_view recordName, const Json& json) {
    throw JsonReadError(JsonReadError::Kind::WrongType, {},
                        std::string(recordName) + " expects an object, got " + json.type_name());
}

// The result points into `json`, so it is valid only while that value lives unchanged. On nullptr
// the record reader leaves the field at its default.
const Json* recordFieldValue(const Json& json, std::string_view key, bool required) {
    const auto it = json.find(std::string(key));
    if (it == json.end() || it->is_null()) {
        if (required)
            throw JsonReadError(JsonReadError::Kind::MissingRequired, std::string(key), {});
        return nullptr;
    }
    return &*it;
}

void setRecordField(Json& object, std::string_view key, Json value) {
    object[std::string(key)] = std::move(value);
}

void appendFieldText(QString& text, bool& first, std::string_view name, const QString& valueText) {
    text += (first ? QString() : QStringLiteral(", ")) + fromStd(name) + QStringLiteral(": ") + valueText;
    first = false;
}

bool jsonDepthWithin(const Json& json, int limit) {
    // An explicit stack keeps deep input from exhausting the call stack. With limit 1, [1] passes,
    // but [[1]] fails because the inner array sits at depth 1.
    std::vector<std::pair<const Json*, int>> pending{{&json, 0}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        // Iterating a JSON scalar yields the scalar itself, so without this skip a number would be
        // pushed one level deeper each time until the limit refused it.
        if (!value->is_structured())
            continue;
        if (depth >= limit)
            return false;
        for (const auto& child : *value)
            pending.emplace_back(&child, depth + 1);
    }
    return true;
}

QString realText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // to_chars gives the shortest text that reads back as the same double, which may look like an
    // integer: 5.0 arrives as "5" and becomes "5.0", while "1e+22" stays as it is.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace detail

bool JsonCodec<bool>::read(const Json& json) {
    if (!json.is_boolean())
        detail::wrongType("boolean", json);
    return json.get<bool>();
}

Json JsonCodec<bool>::write(bool value) {
    return value;
}

QString JsonCodec<QString>::read(const Json& json) {
    if (!json.is_string())
        detail::wrongType("string", json);
    return fromStd(json.get_ref<const std::string&>());
}

Json JsonCodec<QString>::write(const QString& value) {
    return value.toStdString();
}

Json JsonCodec<Json>::read(const Json& json) {
    if (!detail::jsonDepthWithin(json, kMaxJsonDepth))
        throw JsonReadError(JsonReadError::Kind::Malformed, {},
                            "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    return json;
}

Json JsonCodec<Json>::write(const Json& value) {
    return value;
}

QDateTime JsonCodec<QDateTime>::read(const Json& json) {
    if (!json.is_string())
        detail::wrongType("ISO 8601 date-time text", json);
    const QDateTime value =
        QDateTime::fromString(fromStd(json.get_ref<const std::string&>()).trimmed(), Qt::ISODateWithMs);
    if (!value.isValid())
        throw JsonReadError(JsonReadError::Kind::WrongType, {}, "not an ISO 8601 date-time: " + json.dump());
    return value;
}

Json JsonCodec<QDateTime>::write(const QDateTime& value) {
    // Null counts as absent when a record is read, so an invalid date-time comes back as the
    // field's default, or fails if the field is required.
    if (!value.isValid())
        return nullptr;
    return value.toString(Qt::ISODateWithMs).toStdString();
}

std::chrono::microseconds codec::Microseconds::read(const Json& json) {
    // Truncation comes first, so 1500.9 reads as 1500 microseconds.
    return std::chrono::microseconds(Truncating<qint64>::read(json));
}

Json codec::Microseconds::write(std::chrono::microseconds value) {
    return static_cast<qint64>(value.count());
}

QString TextForm<QDateTime>::of(const QDateTime& value) {
    if (!value.isValid())
        return QStringLiteral("null");
    QString text = value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (value.timeSpec() == Qt::UTC)
        text += QLatin1Char('Z');
    else if (value.timeSpec() == Qt::OffsetFromUTC) {
        const int offset = value.offsetFromUtc();
        // The sign is taken off before dividing, or hours and minutes would both carry it: -12600
        // seconds gives 210 minutes, shown as "-03:30". A local time gets no suffix.
        const int minutes = (offset < 0 ? -offset : offset) / 60;
        text += QStringLiteral("%1%2:%3")
                    .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                    .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                    .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    return text;
}

} // namespace velyn
