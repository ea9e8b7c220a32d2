#pragma once

#include <QList>
#include <QSet>

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// Small operations on lists, maps and sets that the whole program shares.

namespace velyn {

// The last element, or the fallback for an empty list.
template <typename T> T safeLast(const QList<T>& list, T fallback) {
    return list.isEmpty() ? std::move(fallback) : list.last();
}

// The list cut into consecutive pieces of 100, the last one holding the rest; nothing for an empty list.
// The latency test starts its node tests one piece at a time.
template <typename T> QList<QList<T>> batch(const QList<T>& list) {
    constexpr qsizetype pieceSize = 100;
    QList<QList<T>> pieces;
    pieces.reserve((list.size() + pieceSize - 1) / pieceSize);
    for (qsizetype start = 0; start < list.size(); start += pieceSize)
        pieces.append(list.mid(start, pieceSize));
    return pieces;
}

// The elements with the separator between each two.
template <typename T> QList<T> separated(const QList<T>& list, const T& separator) {
    QList<T> result;
    result.reserve(list.isEmpty() ? 0 : list.size() * 2 - 1);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            result.append(separator);
        result.append(list[i]);
    }
    return result;
}

// Removes the value when the set holds it, adds it otherwise.
template <typename T> void addOrRemove(QSet<T>& set, const T& value) {
    if (!set.remove(value))
        set.insert(value);
}

namespace detail {
template <typename T> struct OptionalValue {
    using type = T;
    static constexpr bool isOptional = false;
};
template <typename T> struct OptionalValue<std::optional<T>> {
    using type = T;
    static constexpr bool isOptional = true;
};

// A pointer to the value stored under the key, or null; over Qt's maps and OrderedMap alike.
template <typename Map, typename Key> auto findValue(const Map& map, const Key& key) {
    if constexpr (std::is_pointer_v<decltype(map.find(key))>) {
        return map.find(key);
    } else {
        const auto it = map.constFind(key);
        return it == map.cend() ? nullptr : &it.value();
    }
}

template <typename Value, typename Result> Value requireComputed(Result&& result) {
    if constexpr (OptionalValue<std::remove_cvref_t<Result>>::isOptional) {
        if (!result)
            throw std::logic_error("updateCacheValue: the computation yielded no value");
        return std::move(*result);
    } else {
        return Value(std::forward<Result>(result));
    }
}
} // namespace detail

// The value cached under the key; when the key is absent, or holds no value (a map of optionals), the result
// of `compute()` is stored first. A computation that yields no value fails with std::logic_error and leaves
// the map as it was.
template <typename Map, typename Key, typename Compute>
auto updateCacheValue(Map& map, const Key& key, Compute&& compute) {
    using Stored = std::remove_cvref_t<decltype(*detail::findValue(map, key))>;
    using Value = typename detail::OptionalValue<Stored>::type;
    if (const auto* found = detail::findValue(map, key)) {
        if constexpr (detail::OptionalValue<Stored>::isOptional) {
            if (*found)
                return Value(**found);
        } else {
            return Value(*found);
        }
    }
    Value value = detail::requireComputed<Value>(std::forward<Compute>(compute)());
    map.insert(key, Stored(value));
    return value;
}

} // namespace velyn
