#pragma once

#include <QHash>
#include <QList>

#include <optional>
#include <utility>

namespace velyn {

// A map that keeps insertion order, as the program's maps (selections, delays, hosts) and their JSON forms
// do. Equality compares entries in order. Lookups are hashed; removal is linear, which suits the small,
// mostly growing maps it holds.
template <typename K, typename V> class OrderedMap {
public:
    using Entry = std::pair<K, V>;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries) {
        for (const auto& [key, value] : entries) insert(key, value);
    }

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool contains(const K& key) const { return m_index.contains(key); }

    const V* find(const K& key) const {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_entries[*it].second;
    }

    std::optional<V> value(const K& key) const {
        if (const V* found = find(key)) return *found;
        return std::nullopt;
    }

    V valueOr(const K& key, V fallback) const {
        const V* found = find(key);
        return found ? *found : std::move(fallback);
    }

    // Replaces the value of an existing key in place; appends a new key at the end.
    void insert(const K& key, V value) {
        const auto it = m_index.constFind(key);
        if (it != m_index.cend()) {
            m_entries[*it].second = std::move(value);
            return;
        }
        m_index.insert(key, m_entries.size());
        m_entries.append({key, std::move(value)});
    }

    // The value of `key` for changing in place; a missing key is appended with a default value first.
    // Changing entries one by one this way copies shared entries once, not once per change.
    V& operator[](const K& key) {
        const auto it = m_index.constFind(key);
        if (it != m_index.cend()) return m_entries[*it].second;
        m_index.insert(key, m_entries.size());
        m_entries.append({key, V{}});
        return m_entries.last().second;
    }

    bool remove(const K& key) {
        const auto it = m_index.constFind(key);
        if (it == m_index.cend()) return false;
        const qsizetype at = *it;
        m_entries.removeAt(at);
        m_index.erase(it);
        for (auto& position : m_index)
            if (position > at) --position;
        return true;
    }

    void clear() {
        m_entries.clear();
        m_index.clear();
    }

    QList<K> keys() const {
        QList<K> result;
        result.reserve(m_entries.size());
        for (const auto& entry : m_entries) result.append(entry.first);
        return result;
    }

    const QList<Entry>& entries() const { return m_entries; }
    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.m_entries == b.m_entries; }

private:
    QList<Entry> m_entries;
    QHash<K, qsizetype> m_index;
};

} // namespace velyn
