#pragma once

#include "common/json.h"
#include "enum/enum_support.h"
#include "models/ordered_map.h"

#include <QList>
#include <QString>

#include <QStringList>

#include <charconv>
#include <cmath>
#include <optional>
#include <tuple>
#include <type_traits>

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

namespace velyn {

template <typename T> struct JsonCodec;

namespace record {

template <typename Owner, typename Member> struct Field {
    std::string_view name;
    std::string_view key;
    Member Owner::*member;
    bool required = false;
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

} // namespace record

template <typename T>
concept Record = requires { T::fields(); T::recordName; };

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
[[noreturn]] inline void wrongType(const char* expected, const Json& json) {
    throw JsonReadError(JsonReadError::Kind::WrongType, {},
                        std::string("expected ") + expected + ", got " + json.type_name());
}
} // namespace detail

template <> struct JsonCodec<bool> {
    static bool read(const Json& json) {
        if (!json.is_boolean()) detail::wrongType("boolean", json);
        return json.get<bool>();
    }
    static Json write(bool value) { return value; }
};

template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct JsonCodec<T> {
    static T read(const Json& json) {
        if (!json.is_number_integer()) detail::wrongType("integer", json);
        return json.get<T>();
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
    static QString read(const Json& json) {
        if (!json.is_string()) detail::wrongType("string", json);
        return fromStd(json.get_ref<const std::string&>());
    }
    static Json write(const QString& value) { return value.toStdString(); }
};

template <> struct JsonCodec<Json> {
    static Json read(const Json& json) { return json; }
    static Json write(const Json& value) { return value; }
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

template <typename T> struct JsonCodec<QList<T>> {
    static QList<T> read(const Json& json) {
        if (!json.is_array()) detail::wrongType("array", json);
        QList<T> items;
        items.reserve(static_cast<qsizetype>(json.size()));
        std::size_t index = 0;
        for (const auto& element : json) {
            try {
                items.append(JsonCodec<T>::read(element));
            } catch (const JsonReadError& error) {
                throw error.under(index);
            }
            ++index;
        }
        return items;
    }
    static Json write(const QList<T>& items) {
        Json array = Json::array();
        for (const auto& item : items) array.push_back(JsonCodec<T>::write(item));
        return array;
    }
};

template <typename V> struct JsonCodec<OrderedMap<QString, V>> {
    static OrderedMap<QString, V> read(const Json& json) {
        if (!json.is_object()) detail::wrongType("object", json);
        OrderedMap<QString, V> map;
        for (const auto& [key, value] : json.items()) {
            try {
                map.insert(fromStd(key), JsonCodec<V>::read(value));
            } catch (const JsonReadError& error) {
                throw error.under(key);
            }
        }
        return map;
    }
    static Json write(const OrderedMap<QString, V>& map) {
        Json object = Json::object();
        for (const auto& [key, value] : map) object[key.toStdString()] = JsonCodec<V>::write(value);
        return object;
    }
};

template <Record T> struct JsonCodec<T> {
    static T read(const Json& json) {
        if constexpr (requires { T::readJson(json); }) {
            return T::readJson(json);
        } else {
            if (!json.is_object())
                throw JsonReadError(JsonReadError::Kind::WrongType, {},
                                    std::string(T::recordName) + " expects an object, got " + json.type_name());
            T value{};
            std::apply([&](const auto&... fields) { (readField(json, value, fields), ...); }, T::fields());
            return value;
        }
    }

    static Json write(const T& value) {
        if constexpr (requires { T::writeJson(value); }) {
            return T::writeJson(value);
        } else {
            Json object = Json::object();
            std::apply([&](const auto&... fields) { (writeField(object, value, fields), ...); }, T::fields());
            return object;
        }
    }

private:
    template <typename Member>
    static void readField(const Json& json, T& value, const record::Field<T, Member>& field) {
        const std::string key(field.key);
        const auto it = json.find(key);
        if (it == json.end() || it->is_null()) {
            if (field.required) throw JsonReadError(JsonReadError::Kind::MissingRequired, key, {});
            return;
        }
        try {
            value.*(field.member) = JsonCodec<Member>::read(*it);
        } catch (const JsonReadError& error) {
            throw error.under(std::string_view(key));
        }
    }

    template <typename Member>
    static void writeField(Json& object, const T& value, const record::Field<T, Member>& field) {
        object[std::string(field.key)] = JsonCodec<Member>::write(value.*(field.member));
    }
};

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
inline QString realText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
    return text;
}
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
        } else if constexpr (Record<T>) {
            QString text = fromStd(T::recordName) + QLatin1Char('(');
            bool first = true;
            std::apply(
                [&](const auto&... fields) {
                    ((text += (first ? QString() : QStringLiteral(", ")) + fromStd(fields.name) +
                              QStringLiteral(": ") + toText(value.*(fields.member)),
                      first = false),
                     ...);
                },
                T::fields());
            return text + QLatin1Char(')');
        } else {
            static_assert(sizeof(T) == 0, "no text form for this type");
        }
    }
};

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

template <typename K, typename V> struct TextForm<OrderedMap<K, V>> {
    static QString of(const OrderedMap<K, V>& map) {
        QStringList parts;
        for (const auto& [key, value] : map) parts << toText(key) + QStringLiteral(": ") + toText(value);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
};

template <typename T> QString toText(const T& value) { return TextForm<T>::of(value); }

} // namespace velyn

#define VELYN_FIELD(member) ::velyn::record::field(#member, &Self::member)
#define VELYN_FIELD_KEY(member, key) ::velyn::record::field(#member, key, &Self::member)
#define VELYN_FIELD_REQUIRED(member) ::velyn::record::requiredField(#member, &Self::member)

#define VELYN_RECORD(Type, ...)                                                                            \
    using Self = Type;                                                                                     \
    static constexpr std::string_view recordName = #Type;                                                  \
    static constexpr auto fields() { return std::make_tuple(__VA_ARGS__); }                                \
    friend bool operator==(const Type&, const Type&) = default;
