#pragma once

#include <QHash>
#include <QList>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

namespace velyn {

// A map that keeps insertion order, like OrderedMap, for a large map held as state and changed a few entries
// at a time, each change published as a new value while readers keep the one before. Entries live in chunks
// of a fixed size and the key index in hash buckets, each implicitly shared: a copy costs two short lists,
// and changing a copy copies only the lists and the chunks and buckets it touches, not the whole map.
// Lookups are hashed; there is no removal.
template <typename K, typename V> class ChunkedOrderedMap {
public:
    using Entry = std::pair<K, V>;
    // Entries a chunk holds, and the average a bucket of the index holds at most: a change copies about that
    // many, beside the lists of chunks and buckets (size / kChunkSize each).
    static constexpr qsizetype kChunkSize = 64;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        const_iterator() = default;
        const Entry& operator*() const { return (*m_chunks)[m_chunk][m_offset]; }
        const Entry* operator->() const { return &**this; }
        const_iterator& operator++() {
            if (++m_offset == (*m_chunks)[m_chunk].size()) {
                ++m_chunk;
                m_offset = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.m_chunk == b.m_chunk && a.m_offset == b.m_offset;
        }

    private:
        friend class ChunkedOrderedMap;
        const_iterator(const QList<QList<Entry>>* chunks, qsizetype chunk)
            : m_chunks(chunks)
            , m_chunk(chunk) {}

        const QList<QList<Entry>>* m_chunks = nullptr;
        qsizetype m_chunk = 0;
        qsizetype m_offset = 0;
    };

    ChunkedOrderedMap() = default;
    ChunkedOrderedMap(std::initializer_list<Entry> entries) {
        for (const auto& [key, value] : entries) insert(key, value);
    }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool contains(const K& key) const { return position(key).has_value(); }

    const V* find(const K& key) const {
        const std::optional<qsizetype> at = position(key);
        return at ? &m_chunks[*at / kChunkSize][*at % kChunkSize].second : nullptr;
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
        if (const std::optional<qsizetype> at = position(key)) {
            m_chunks[*at / kChunkSize][*at % kChunkSize].second = std::move(value);
            return;
        }
        if (m_size >= m_buckets.size() * kChunkSize) growIndex();
        m_buckets[bucketOf(key)].insert(key, m_size);
        if (m_chunks.isEmpty() || m_chunks.last().size() == kChunkSize) {
            m_chunks.append(QList<Entry>{});
            m_chunks.last().reserve(kChunkSize);
        }
        m_chunks.last().append({key, std::move(value)});
        ++m_size;
    }

    void clear() { *this = ChunkedOrderedMap{}; }

    QList<K> keys() const {
        QList<K> result;
        result.reserve(m_size);
        for (const auto& entry : *this) result.append(entry.first);
        return result;
    }

    const_iterator begin() const { return const_iterator(&m_chunks, 0); }
    const_iterator end() const { return const_iterator(&m_chunks, m_chunks.size()); }

    friend bool operator==(const ChunkedOrderedMap& a, const ChunkedOrderedMap& b) {
        return a.m_size == b.m_size && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    std::optional<qsizetype> position(const K& key) const {
        if (m_buckets.isEmpty()) return std::nullopt;
        const QHash<K, qsizetype>& bucket = m_buckets[bucketOf(key)];
        const auto it = bucket.constFind(key);
        if (it == bucket.cend()) return std::nullopt;
        return *it;
    }

    // The top bits of the key's hash, spread by a multiply: each bucket's own hash table keeps telling its
    // keys apart by the low bits, even under a fixed hash seed.
    qsizetype bucketOf(const K& key) const {
        if (m_bucketBits == 0) return 0;
        const std::uint64_t spread = std::uint64_t(qHash(key, size_t(0))) * 0x9E3779B97F4A7C15ULL;
        return qsizetype(spread >> (64 - m_bucketBits));
    }

    // Doubles the buckets and sorts every key into them again: once per doubling of the map, so the
    // index's share of each insertion stays constant.
    void growIndex() {
        if (!m_buckets.isEmpty()) ++m_bucketBits;
        m_buckets = QList<QHash<K, qsizetype>>(qsizetype(1) << m_bucketBits);
        qsizetype at = 0;
        for (const auto& entry : *this) m_buckets[bucketOf(entry.first)].insert(entry.first, at++);
    }

    QList<QList<Entry>> m_chunks; // every chunk full but the last, which holds at least one entry
    QList<QHash<K, qsizetype>> m_buckets; // key -> position, 2^m_bucketBits buckets
    int m_bucketBits = 0;
    qsizetype m_size = 0;
};

} // namespace velyn
