#pragma once

#include "common/json.h"
#include "enum/enum_support.h"
#include "models/chunked_ordered_map.h"
#include "models/ordered_map.h"
#include "models/ordered_set.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

// The value-record pattern. A record is a plain struct whose fields carry their defaults, and which states
// its fields once:
//
//     struct Traffic {
//         qint64 up = 0;
//         qint64 down = 0;
//         VELYN_RECORD(Traffic, VELYN_FIELD(up), VELYN_FIELD(down))
//     };
//
// From that one statement come defaulted equality, the JSON reader and writer (`fromJson<Traffic>`,
// `toJson`), the text form (`toText`: "Traffic(up: 1, down: 2)") and copy-with (`with`). A field whose JSON
// key differs from its name uses VELYN_FIELD_KEY(member, "json-key"); a required one VELYN_FIELD_REQUIRED.
//
// Readers give a field's default for a missing or null key and fail with JsonReadError on a value of
// another JSON type, on an enumeration name outside its values and on a missing required value. Writers
// write every key in field order, unset optionals as null and enumerations in their stored form.
//
// A record with an irregular JSON form declares `static T readJson(const Json&)` and/or
// `static Json writeJson(const T&)`; the generic codec then uses those.
//
// A record of the program states after its definition, at namespace scope, `VELYN_EXTERN_RECORD(Traffic)`,
// and its source file `VELYN_INSTANTIATE_RECORD(Traffic)`: the reader, the writer and the text form are
// then compiled once, in that unit, instead of in every unit that reads, writes or shows the record.

namespace velyn {

template <typename T> struct JsonCodec;

namespace record {

// One field of a record: its name (text form), its JSON key, the member, and how it travels. `Codec` reads
// and writes the member's JSON value (the type's own JsonCodec unless the field says otherwise); a secret
// field is read but never written to JSON nor shown in the text form.
template <typename Owner, typename Member, typename Codec = JsonCodec<Member>> struct Field {
    std::string_view name;
    std::string_view key;
    Member Owner::*member;
    bool required = false;
    bool secret = false;
};

template <typename Owner, typename Member>
constexpr Field<Owner, Member> field(std::string_view name, Member Owner::*member) {
    return {name, name, member, false};
}

template <typename Owner, typename Member>
constexpr Field<Owner, Member> field(std::string_view name, std::string_view key, Member Owner::*member,
                                     bool required = false) {
    return {name, key, member, required};
}

template <typename Owner, typename Member>
constexpr Field<Owner, Member> requiredField(std::string_view name, Member Owner::*member) {
    return {name, name, member, true};
}

template <typename Codec, typename Owner, typename Member>
constexpr Field<Owner, Member, Codec> codecField(std::string_view name, std::string_view key,
                                                 Member Owner::*member, bool required = false) {
    return {name, key, member, required};
}

template <typename Owner, typename Member>
constexpr Field<Owner, Member> secretField(std::string_view name, Member Owner::*member) {
    return {name, name, member, false, true};
}

} // namespace record

// Checked by the name alone: asking for `fields()` would build every record's field list wherever a codec is
// chosen.
template <typename T>
concept Record = requires { T::recordName; };

template <typename T>
concept HasJsonCodec = requires(const Json& json, const T& value) {
    { JsonCodec<T>::read(json) } -> std::same_as<T>;
    { JsonCodec<T>::write(value) } -> std::same_as<Json>;
};

// ---- Reading and writing -------------------------------------------------------------------------------

template <typename T> T fromJson(const Json& json) { return JsonCodec<T>::read(json); }
template <typename T> Json toJson(const T& value) { return JsonCodec<T>::write(value); }

// Parses a JSON text into a record or value; malformed text and bad content both fail with JsonReadError.
template <typename T> T fromJsonText(const QString& text) { return fromJson<T>(parseJson(text)); }
template <typename T> QString toJsonText(const T& value) { return dumpJson(toJson(value)); }

// The catching reader: any failure yields the fallback. Only readers that are documented as catching use it.
template <typename T> T fromJsonOr(const Json& json, T fallback) {
    try {
        return fromJson<T>(json);
    } catch (const JsonReadError&) {
        return fallback;
    }
}

namespace detail {
[[noreturn]] void wrongType(const char* expected, const Json& json);
} // namespace detail

// The codecs of the plain types and the helpers below that are no templates live in record.cpp: their
// bodies would otherwise be compiled, with the JSON library's parts they use, in every unit that includes
// this header.
template <> struct JsonCodec<bool> {
    static bool read(const Json& json);
    static Json write(bool value);
};

namespace detail {
[[noreturn]] void outOfRange(const Json& json);

// A JSON integer as T; a value that T cannot hold fails instead of wrapping around.
template <typename T> T exactInteger(const Json& json) {
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) outOfRange(json);
        return static_cast<T>(value);
    }
    const auto value = json.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
        if (value < 0 || static_cast<std::uint64_t>(value) > std::numeric_limits<T>::max()) outOfRange(json);
    } else {
        if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) outOfRange(json);
    }
    return static_cast<T>(value);
}
} // namespace detail

template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct JsonCodec<T> {
    static T read(const Json& json) {
        if (!json.is_number_integer()) detail::wrongType("integer", json);
        return detail::exactInteger<T>(json);
    }
    static Json write(T value) { return value; }
};

template <typename T>
    requires std::is_floating_point_v<T>
struct JsonCodec<T> {
    static T read(const Json& json) {
        if (!json.is_number()) detail::wrongType("number", json);
        return json.get<T>();
    }
    static Json write(T value) { return value; }
};

template <> struct JsonCodec<QString> {
    static QString read(const Json& json);
    static Json write(const QString& value);
};

// Free JSON values are copied, compared and written recursively, so a value nested deeper than
// kMaxJsonDepth (one not made by parseJson, which refuses such texts) is refused when it is read.
namespace detail {
// True when no value inside `json` is nested deeper than `limit` containers. Iterative on purpose.
bool jsonDepthWithin(const Json& json, int limit);
} // namespace detail

template <> struct JsonCodec<Json> {
    static Json read(const Json& json);
    static Json write(const Json& value);
};

template <VelynEnum E> struct JsonCodec<E> {
    static E read(const Json& json) { return enumFromJson<E>(json); }
    static Json write(E value) { return enumToJson(value); }
};

template <typename T> struct JsonCodec<std::optional<T>> {
    static std::optional<T> read(const Json& json) {
        if (json.is_null()) return std::nullopt;
        return JsonCodec<T>::read(json);
    }
    static Json write(const std::optional<T>& value) {
        return value ? JsonCodec<T>::write(*value) : Json(nullptr);
    }
};

namespace detail {
// Reads a JSON array element by element; a failing element's error names its index.
template <typename T, typename ReadElement> QList<T> readList(const Json& json, ReadElement readElement) {
    if (!json.is_array()) wrongType("array", json);
    QList<T> items;
    items.reserve(static_cast<qsizetype>(json.size()));
    std::size_t index = 0;
    for (const auto& element : json) {
        try {
            items.append(readElement(element));
        } catch (const JsonReadError& error) {
            throw error.under(index);
        }
        ++index;
    }
    return items;
}
} // namespace detail

template <typename T> struct JsonCodec<QList<T>> {
    static QList<T> read(const Json& json) {
        return detail::readList<T>(json, [](const Json& element) { return JsonCodec<T>::read(element); });
    }
    static Json write(const QList<T>& items) {
        Json array = Json::array();
        for (const auto& item : items) array.push_back(JsonCodec<T>::write(item));
        return array;
    }
};

namespace detail {
// An insertion-ordered map keyed by text as a JSON object, in the map's order.
template <typename Map, typename V> struct TextKeyedMapCodec {
    static Map read(const Json& json) {
        if (!json.is_object()) detail::wrongType("object", json);
        Map map;
        for (const auto& [key, value] : json.items()) {
            try {
                map.insert(fromStd(key), JsonCodec<V>::read(value));
            } catch (const JsonReadError& error) {
                throw error.under(key);
            }
        }
        return map;
    }
    static Json write(const Map& map) {
        Json object = Json::object();
        for (const auto& [key, value] : map) object[key.toStdString()] = JsonCodec<V>::write(value);
        return object;
    }
};
} // namespace detail

template <typename V>
struct JsonCodec<OrderedMap<QString, V>> : detail::TextKeyedMapCodec<OrderedMap<QString, V>, V> {};
template <typename V>
struct JsonCodec<ChunkedOrderedMap<QString, V>> : detail::TextKeyedMapCodec<ChunkedOrderedMap<QString, V>, V> {};

template <typename T> struct JsonCodec<OrderedSet<T>> {
    // A JSON array; a repeated value counts once, at its first place.
    static OrderedSet<T> read(const Json& json) {
        OrderedSet<T> set;
        for (const auto& value : JsonCodec<QList<T>>::read(json)) set.insert(value);
        return set;
    }
    static Json write(const OrderedSet<T>& set) { return JsonCodec<QList<T>>::write(set.values()); }
};

// Date-times travel as ISO 8601 texts. A zone or offset in the text is kept as it was given (a time the
// core stamped in UTC stays UTC); fractions finer than milliseconds are dropped.
template <> struct JsonCodec<QDateTime> {
    static QDateTime read(const Json& json);
    static Json write(const QDateTime& value);
};

namespace codec {

// Integers that arrive as any JSON number: a fraction is dropped toward zero. A value that the integer
// cannot hold (also an infinite or huge real number) fails instead of wrapping around. Works on an
// integer, an optional integer and a list of integers.
template <typename T> struct Truncating;

template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Truncating<T> {
    static T read(const Json& json) {
        if (json.is_number_integer()) return detail::exactInteger<T>(json);
        if (!json.is_number_float()) detail::wrongType("number", json);
        const double value = std::trunc(json.get<double>());
        // Both bounds are exact powers of two (or their negation) for every integer type.
        constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
        constexpr double beyond = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
        if (!std::isfinite(value) || value < lowest || value >= beyond) detail::outOfRange(json);
        return static_cast<T>(value);
    }
    static Json write(T value) { return value; }
};

template <typename T> struct Truncating<std::optional<T>> {
    static std::optional<T> read(const Json& json) {
        if (json.is_null()) return std::nullopt;
        return Truncating<T>::read(json);
    }
    static Json write(const std::optional<T>& value) { return value ? Json(*value) : Json(nullptr); }
};

template <typename T> struct Truncating<QList<T>> {
    static QList<T> read(const Json& json) {
        return detail::readList<T>(json, [](const Json& element) { return Truncating<T>::read(element); });
    }
    static Json write(const QList<T>& items) { return JsonCodec<QList<T>>::write(items); }
};

// A length of time stored as a whole number of microseconds (any JSON number, truncated).
struct Microseconds {
    static std::chrono::microseconds read(const Json& json);
    static Json write(std::chrono::microseconds value);
};

} // namespace codec

namespace detail {
[[noreturn]] void notAnObject(std::string_view recordName, const Json& json);
// What the field readers and writers share whatever the field's type (record.cpp): the field's value in a
// record object, none when the key is absent or null (a required field then fails), and the writing of one
// key.
const Json* recordFieldValue(const Json& json, std::string_view key, bool required);
void setRecordField(Json& object, std::string_view key, Json value);

// The record codec. Its members are defined outside the class so that they are not inline: a unit that sees
// the record's VELYN_EXTERN_RECORD then calls them instead of compiling them again. A class template of its
// own (not the constrained JsonCodec specialisation) because GCC gives members defined outside one of
// several constrained specialisations of the same form the wrong name.
template <typename T> struct RecordCodec {
    static T read(const Json& json);
    static Json write(const T& value);

private:
    template <typename Member, typename Codec>
    static void readField(const Json& json, T& value, const record::Field<T, Member, Codec>& field);
    template <typename Member, typename Codec>
    static void writeField(Json& object, const T& value, const record::Field<T, Member, Codec>& field);
};
} // namespace detail

template <Record T> struct JsonCodec<T> : detail::RecordCodec<T> {};

template <typename T> T detail::RecordCodec<T>::read(const Json& json) {
    if constexpr (requires { T::readJson(json); }) {
        return T::readJson(json);
    } else {
        if (!json.is_object()) detail::notAnObject(T::recordName, json);
        T value{};
        std::apply([&](const auto&... fields) { (readField(json, value, fields), ...); }, T::fields());
        return value;
    }
}

template <typename T> Json detail::RecordCodec<T>::write(const T& value) {
    if constexpr (requires { T::writeJson(value); }) {
        return T::writeJson(value);
    } else {
        Json object = Json::object();
        std::apply([&](const auto&... fields) { (writeField(object, value, fields), ...); }, T::fields());
        return object;
    }
}

template <typename T>
template <typename Member, typename Codec>
void detail::RecordCodec<T>::readField(const Json& json, T& value, const record::Field<T, Member, Codec>& field) {
    const Json* found = recordFieldValue(json, field.key, field.required);
    if (!found) return;
    try {
        value.*(field.member) = Codec::read(*found);
    } catch (const JsonReadError& error) {
        throw error.under(field.key);
    }
}

template <typename T>
template <typename Member, typename Codec>
void detail::RecordCodec<T>::writeField(Json& object, const T& value, const record::Field<T, Member, Codec>& field) {
    if (field.secret) return;
    setRecordField(object, field.key, Codec::write(value.*(field.member)));
}

// ---- Copy-with ------------------------------------------------------------------------------------------

// A copy of the record with one field replaced: `with(traffic, &Traffic::up, 5)`.
template <typename T, typename Member, typename Value> T with(T record, Member T::*member, Value&& value) {
    record.*member = std::forward<Value>(value);
    return record;
}

// ---- Text form ------------------------------------------------------------------------------------------

// A value as the text forms show it: texts as they are, "null" for none, enumerations as "Type.name",
// lists as "[a, b]", maps as "{k: v}", real numbers always with a decimal point, records in their own form.
template <typename T> QString toText(const T& value);

namespace detail {
QString realText(double value);
} // namespace detail

template <typename T> struct TextForm {
    static QString of(const T& value) {
        if constexpr (std::is_same_v<T, QString>) {
            return value;
        } else if constexpr (std::is_same_v<T, bool>) {
            return value ? QStringLiteral("true") : QStringLiteral("false");
        } else if constexpr (std::is_integral_v<T>) {
            return QString::number(value);
        } else if constexpr (std::is_floating_point_v<T>) {
            return detail::realText(static_cast<double>(value));
        } else if constexpr (VelynEnum<T>) {
            return enumText(value);
        } else if constexpr (std::is_same_v<T, Json>) {
            return dumpJson(value);
        } else {
            static_assert(sizeof(T) == 0, "no text form for this type");
        }
    }
};

namespace detail {
// Records: "Traffic(up: 1, down: 2)". Defined outside the class for the same reasons as the record codec.
template <typename T> struct RecordText {
    static QString of(const T& value);
};

// Appends ", name: value" (without the comma for the first field); whatever the field's type (record.cpp).
void appendFieldText(QString& text, bool& first, std::string_view name, const QString& valueText);
} // namespace detail

template <Record T> struct TextForm<T> : detail::RecordText<T> {};

template <typename T> QString detail::RecordText<T>::of(const T& value) {
    QString text = fromStd(T::recordName) + QLatin1Char('(');
    bool first = true;
    const auto append = [&](const auto& field) {
        if (field.secret) return;
        appendFieldText(text, first, field.name, toText(value.*(field.member)));
    };
    std::apply([&](const auto&... fields) { (append(fields), ...); }, T::fields());
    return text + QLatin1Char(')');
}

template <typename T> struct TextForm<std::optional<T>> {
    static QString of(const std::optional<T>& value) { return value ? toText(*value) : QStringLiteral("null"); }
};

template <typename T> struct TextForm<QList<T>> {
    static QString of(const QList<T>& items) {
        QStringList parts;
        for (const auto& item : items) parts << toText(item);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
};

namespace detail {
// An insertion-ordered map as "{key: value, ...}", in the map's order.
template <typename Map> struct OrderedMapText {
    static QString of(const Map& map) {
        QStringList parts;
        for (const auto& [key, value] : map) parts << toText(key) + QStringLiteral(": ") + toText(value);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
};
} // namespace detail

template <typename K, typename V> struct TextForm<OrderedMap<K, V>> : detail::OrderedMapText<OrderedMap<K, V>> {};
template <typename K, typename V>
struct TextForm<ChunkedOrderedMap<K, V>> : detail::OrderedMapText<ChunkedOrderedMap<K, V>> {};

template <typename T> struct TextForm<OrderedSet<T>> {
    static QString of(const OrderedSet<T>& set) {
        QStringList parts;
        for (const auto& value : set) parts << toText(value);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
};

// "2024-03-05 09:07:02.000", with "Z" for a UTC time and the offset for a time with one.
template <> struct TextForm<QDateTime> {
    static QString of(const QDateTime& value);
};

// "24:00:00.000000": hours, minutes, seconds and microseconds.
template <typename Rep, typename Period> struct TextForm<std::chrono::duration<Rep, Period>> {
    static QString of(std::chrono::duration<Rep, Period> value) {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(value).count();
        const auto magnitude = micros < 0 ? -micros : micros;
        return QStringLiteral("%1%2:%3:%4.%5")
            .arg(micros < 0 ? QStringLiteral("-") : QString())
            .arg(magnitude / 3'600'000'000LL)
            .arg(magnitude / 60'000'000LL % 60, 2, 10, QLatin1Char('0'))
            .arg(magnitude / 1'000'000LL % 60, 2, 10, QLatin1Char('0'))
            .arg(magnitude % 1'000'000LL, 6, 10, QLatin1Char('0'));
    }
};

template <typename T> QString toText(const T& value) { return TextForm<T>::of(value); }

} // namespace velyn

#define VELYN_FIELD(member) ::velyn::record::field(#member, &Self::member)
#define VELYN_FIELD_KEY(member, key) ::velyn::record::field(#member, key, &Self::member)
#define VELYN_FIELD_REQUIRED(member) ::velyn::record::requiredField(#member, &Self::member)
#define VELYN_FIELD_KEY_REQUIRED(member, key) ::velyn::record::field(#member, key, &Self::member, true)
// A field read and written by its own codec (for example `codec::Truncating<qint64>`).
#define VELYN_FIELD_CODEC(member, key, ...)                                                                \
    ::velyn::record::codecField<__VA_ARGS__>(#member, key, &Self::member)
#define VELYN_FIELD_CODEC_REQUIRED(member, key, ...)                                                       \
    ::velyn::record::codecField<__VA_ARGS__>(#member, key, &Self::member, true)
// Read from JSON, never written back and left out of the text form (a password).
#define VELYN_FIELD_SECRET(member) ::velyn::record::secretField(#member, &Self::member)

// `fields()` is a template so that the field list (a tuple of every field's description) is built only in
// the units that read, write or show the record, not in every unit that includes its header.
#define VELYN_RECORD(Type, ...)                                                                            \
    using Self = Type;                                                                                     \
    static constexpr std::string_view recordName = #Type;                                                  \
    template <typename = void> static constexpr auto fields() { return std::make_tuple(__VA_ARGS__); }     \
    friend bool operator==(const Type&, const Type&) = default;

// A record whose copies are costly to compile (many fields, nested records): like VELYN_RECORD, but its
// constructors, assignments, destructor and equality are only declared here and are defined once, by
// VELYN_DEFINE_LARGE_RECORD(Type) in its source file, instead of in every unit that copies or compares one.
#define VELYN_LARGE_RECORD(Type, ...)                                                                      \
    using Self = Type;                                                                                     \
    static constexpr std::string_view recordName = #Type;                                                  \
    template <typename = void> static constexpr auto fields() { return std::make_tuple(__VA_ARGS__); }     \
    Type();                                                                                                \
    Type(const Type&);                                                                                     \
    Type(Type&&) noexcept;                                                                                 \
    Type& operator=(const Type&);                                                                          \
    Type& operator=(Type&&) noexcept;                                                                      \
    ~Type();                                                                                               \
    friend bool operator==(const Type&, const Type&);
#define VELYN_DEFINE_LARGE_RECORD(Type)                                                                    \
    Type::Type() = default;                                                                                \
    Type::Type(const Type&) = default;                                                                     \
    Type::Type(Type&&) noexcept = default;                                                                 \
    Type& Type::operator=(const Type&) = default;                                                          \
    Type& Type::operator=(Type&&) noexcept = default;                                                      \
    Type::~Type() = default;                                                                               \
    bool operator==(const Type&, const Type&) = default;

// After a record of the program, at namespace scope: its codec and text form are compiled only where
// VELYN_INSTANTIATE_RECORD(Type) stands (in the record's own source file). A record without a JSON form
// (a field has no codec) uses the _TEXT forms, which cover the text form only.
#define VELYN_EXTERN_RECORD(Type)                                                                          \
    extern template struct ::velyn::detail::RecordCodec<Type>;                                             \
    VELYN_EXTERN_RECORD_TEXT(Type)
#define VELYN_EXTERN_RECORD_TEXT(Type) extern template struct ::velyn::detail::RecordText<Type>;
#define VELYN_INSTANTIATE_RECORD(Type)                                                                     \
    template struct ::velyn::detail::RecordCodec<Type>;                                                    \
    VELYN_INSTANTIATE_RECORD_TEXT(Type)
#define VELYN_INSTANTIATE_RECORD_TEXT(Type) template struct ::velyn::detail::RecordText<Type>;
