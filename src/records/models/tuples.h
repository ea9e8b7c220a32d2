/*
 * Supplies plain aggregates of two, three and five components with memberwise equality, and turns
 * them into readable text. Each TextForm specialisation gathers the component type names through
 * typeNameOf and the component values through toText, then hands both lists to tupleText, which
 * alone knows the layout.
 */
#pragma once

#include "models/record.h"

#include <QString>
#include <QStringList>

// Small generic tuples that selectors return: their equality compares each component by content, so that a
// selector built on one notifies only when some component really changed.

namespace velyn {

// The name of a type as the tuples' text forms show their type arguments.
template <typename T> QString typeNameOf() {
    // The order of the tests matters: bool is an integral type too, so its branch has to come
    // before the integral one or it would read as "int". A type that no branch matches, such as a
    // nested VM2, reads as "Object" instead of failing to compile.
    if constexpr (Record<T>)
        return fromStd(T::recordName);
    else if constexpr (std::is_same_v<T, QString>)
        return QStringLiteral("String");
    else if constexpr (std::is_same_v<T, bool>)
        return QStringLiteral("bool");
    else if constexpr (std::is_integral_v<T>)
        return QStringLiteral("int");
    else if constexpr (std::is_floating_point_v<T>)
        return QStringLiteral("double");
    else if constexpr (VelynEnum<T>)
        return fromStd(enumInfo<T>().typeName);
    else if constexpr (std::is_same_v<T, Json>)
        return QStringLiteral("dynamic");
    else
        return QStringLiteral("Object");
}

// The empty braces value-initialise the components, so a default VM2<int, bool> holds 0 and false.
// Comparing two tuples compiles only if every component type has its own ==.
template <typename A, typename B> struct VM2 {
    A a{};
    B b{};
    friend bool operator==(const VM2&, const VM2&) = default;
};

template <typename A, typename B, typename C> struct VM3 {
    A a{};
    B b{};
    C c{};
    friend bool operator==(const VM3&, const VM3&) = default;
};

template <typename A, typename B, typename C, typename D, typename E> struct VM5 {
    A a{};
    B b{};
    C c{};
    D d{};
    E e{};
    friend bool operator==(const VM5&, const VM5&) = default;
};

namespace detail {
// "Name<A, B>(a: 1, b: 2)"
inline QString tupleText(const char* name, const QStringList& types, const QStringList& values) {
    // Names are matched to values by position, so `values` may hold at most five entries; a wider
    // tuple needs its name added here first. Index 1, for example, gives "b: " and the second
    // value.
    static constexpr const char* fieldNames[] = {"a", "b", "c", "d", "e"};
    QStringList fields;
    for (qsizetype i = 0; i < values.size(); ++i)
        fields << QLatin1String(fieldNames[i]) + QStringLiteral(": ") + values[i];
    return QLatin1String(name) + QLatin1Char('<') + types.join(QStringLiteral(", ")) + QStringLiteral(">(") +
           fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}
} // namespace detail

template <typename A, typename B> struct TextForm<VM2<A, B>> {
    static QString of(const VM2<A, B>& v) {
        return detail::tupleText("VM2", {typeNameOf<A>(), typeNameOf<B>()}, {toText(v.a), toText(v.b)});
    }
};

template <typename A, typename B, typename C> struct TextForm<VM3<A, B, C>> {
    static QString of(const VM3<A, B, C>& v) {
        return detail::tupleText("VM3", {typeNameOf<A>(), typeNameOf<B>(), typeNameOf<C>()},
                                 {toText(v.a), toText(v.b), toText(v.c)});
    }
};

template <typename A, typename B, typename C, typename D, typename E> struct TextForm<VM5<A, B, C, D, E>> {
    static QString of(const VM5<A, B, C, D, E>& v) {
        // Both lists have to run in the order a to e, since tupleText pairs by position and does
        // not compare their lengths.
        return detail::tupleText(
            "VM5", {typeNameOf<A>(), typeNameOf<B>(), typeNameOf<C>(), typeNameOf<D>(), typeNameOf<E>()},
            {toText(v.a), toText(v.b), toText(v.c), toText(v.d), toText(v.e)});
    }
};

} // namespace velyn
