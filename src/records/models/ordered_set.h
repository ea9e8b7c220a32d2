#pragma once

#include <QList>

#include <algorithm>
#include <initializer_list>

namespace velyn {

// A set that remembers the order in which its values were first given, as the stored documents write it
// back. Equality is that of a set: the same values, in any order. The sets it holds are small (modifier
// keys, unfolded group names), so membership is a linear search.
template <typename T> class OrderedSet {
public:
    OrderedSet() = default;
    OrderedSet(std::initializer_list<T> values) {
        for (const auto& value : values)
            insert(value);
    }

    qsizetype size() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }
    bool contains(const T& value) const { return m_values.contains(value); }

    // Adds a value that the set does not hold yet; a repeated value keeps its first place.
    bool insert(const T& value) {
        if (contains(value))
            return false;
        m_values.append(value);
        return true;
    }

    bool remove(const T& value) { return m_values.removeOne(value); }

    const QList<T>& values() const { return m_values; }
    auto begin() const { return m_values.cbegin(); }
    auto end() const { return m_values.cend(); }

    friend bool operator==(const OrderedSet& a, const OrderedSet& b) {
        return a.size() == b.size() &&
               std::all_of(a.begin(), a.end(), [&](const T& value) { return b.contains(value); });
    }

private:
    QList<T> m_values;
};

} // namespace velyn
