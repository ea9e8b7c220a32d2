#pragma once

#include "common/json.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

// Enumerations travel by name. VELYN_ENUM declares an enum class together with its names, so that every
// enumeration states its values once:
//
//     VELYN_ENUM(Mode, rule, global, direct)
//
// A value's name is its identifier, minus a trailing underscore for names that are C++ keywords
// (`delete_` is named "delete"). Its text form is the enumeration's name, "." and the value's name.
// An enumeration whose stored form is not its name declares `velynEnumStored(E)` returning one JSON
// value per enumerator, in order.

namespace velyn {

template <typename E, std::size_t N> struct EnumInfo {
    std::string_view typeName;
    std::array<std::string_view, N> names;
};

namespace detail {
constexpr bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

constexpr std::size_t countEnumerators(std::string_view list) {
    std::size_t count = 1;
    for (char c : list)
        if (c == ',') ++count;
    return count;
}

template <std::size_t N> constexpr std::array<std::string_view, N> splitEnumerators(std::string_view list) {
    std::array<std::string_view, N> names{};
    std::size_t index = 0;
    while (index < N) {
        const std::size_t comma = list.find(',');
        std::string_view piece = list.substr(0, comma);
        while (!piece.empty() && isSpace(piece.front())) piece.remove_prefix(1);
        while (!piece.empty() && isSpace(piece.back())) piece.remove_suffix(1);
        if (!piece.empty() && piece.back() == '_') piece.remove_suffix(1);
        names[index++] = piece;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return names;
}

// A stored form matches only a value of the same JSON kind: the number 0 is not the text "0", and a real
// number is not an integer. A parsed non-negative integer is unsigned, the stored form signed: both count
// as integers.
bool sameStoredValue(const Json& stored, const Json& json);

// The failures of enumFromJson, out of line (enum_support.cpp) so that the JSON library's text output is
// not compiled into every unit that reads an enumeration.
[[noreturn]] void enumNotStored(std::string_view typeName, const Json& json, bool sameKind);
[[noreturn]] void enumNotAString(std::string_view typeName, const Json& json);
[[noreturn]] void enumUnknownName(std::string_view typeName, const std::string& name);
} // namespace detail

template <typename E>
concept VelynEnum = std::is_enum_v<E> && requires(E e) { velynEnumInfo(e); };

template <typename E>
concept EnumWithStoredForm = VelynEnum<E> && requires(E e) { velynEnumStored(e); };

namespace detail {
// Worked out once, by the compiler: splitting the declaration's text at every look-up would cost a pass
// over all the names each time a value travels by name.
template <VelynEnum E> inline constexpr auto enumInfoOf = velynEnumInfo(E{});
} // namespace detail

template <VelynEnum E> constexpr const auto& enumInfo() { return detail::enumInfoOf<E>; }

template <VelynEnum E> constexpr std::size_t enumCount() { return enumInfo<E>().names.size(); }

template <VelynEnum E> constexpr std::array<E, enumCount<E>()> enumValues() {
    std::array<E, enumCount<E>()> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<E>(i);
    return values;
}

template <VelynEnum E> constexpr int enumIndex(E value) { return static_cast<int>(value); }

template <VelynEnum E> constexpr std::string_view enumName(E value) {
    return enumInfo<E>().names[static_cast<std::size_t>(value)];
}

template <VelynEnum E> QString enumQName(E value) { return fromStd(enumName(value)); }

// "Mode.rule"
template <VelynEnum E> QString enumText(E value) {
    return fromStd(enumInfo<E>().typeName) + QLatin1Char('.') + enumQName(value);
}

template <VelynEnum E> constexpr std::optional<E> enumFromName(std::string_view name) {
    const auto info = enumInfo<E>();
    for (std::size_t i = 0; i < info.names.size(); ++i)
        if (info.names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

template <VelynEnum E> std::optional<E> enumFromName(const QString& name) {
    return enumFromName<E>(std::string_view(name.toStdString()));
}

// The value as it is written to JSON and to the database.
template <VelynEnum E> Json enumToJson(E value) {
    if constexpr (EnumWithStoredForm<E>)
        return velynEnumStored(value)[static_cast<std::size_t>(value)];
    else
        return std::string(enumName(value));
}

// Reads a stored value; a value of another JSON type or a name outside the enumeration fails.
template <VelynEnum E> E enumFromJson(const Json& json) {
    if constexpr (EnumWithStoredForm<E>) {
        const auto& stored = velynEnumStored(E{});
        for (std::size_t i = 0; i < stored.size(); ++i)
            if (detail::sameStoredValue(stored[i], json)) return static_cast<E>(i);
        const bool sameKind = !stored.empty() && (stored[0].is_string() == json.is_string()) &&
                              (stored[0].is_number() == json.is_number());
        detail::enumNotStored(enumInfo<E>().typeName, json, sameKind);
    } else {
        if (!json.is_string()) detail::enumNotAString(enumInfo<E>().typeName, json);
        const auto& name = json.get_ref<const std::string&>();
        if (auto value = enumFromName<E>(std::string_view(name))) return *value;
        detail::enumUnknownName(enumInfo<E>().typeName, name);
    }
}

} // namespace velyn

#define VELYN_ENUM(Name, ...)                                                                              \
    enum class Name { __VA_ARGS__ };                                                                       \
    constexpr auto velynEnumInfo(Name) {                                                                   \
        constexpr std::string_view list = #__VA_ARGS__;                                                    \
        constexpr std::size_t count = ::velyn::detail::countEnumerators(list);                             \
        return ::velyn::EnumInfo<Name, count>{#Name, ::velyn::detail::splitEnumerators<count>(list)};      \
    }
