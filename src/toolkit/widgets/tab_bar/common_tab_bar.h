#pragma once

#include "widgets/tab_bar/segmented_control.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace velyn {

// The sliding segmented control over typed option keys (any copyable type with ==). Each key gets an id for
// the control's life, so the thumb and a gesture in progress follow their key when the owner passes the
// segments again in another order or with other labels.
template <class K> class CommonTabBar final : public SegmentedControl {
public:
    struct Segment {
        K key;
        TabSegmentContent content;
    };

    using SegmentedControl::SegmentedControl;

    void setSegments(const std::vector<Segment>& segments) {
        QList<Option> options;
        options.reserve(static_cast<qsizetype>(segments.size()));
        for (const Segment& segment : segments)
            options.append(Option{idOf(segment.key), segment.content});
        setOptions(std::move(options));
    }

    void setDisabledKeys(const std::vector<K>& keys) {
        QSet<int> ids;
        for (const K& key : keys)
            ids.insert(idOf(key));
        setDisabledIds(std::move(ids));
    }

    void setSelectedKey(const std::optional<K>& key) {
        setSelectedId(key ? std::optional<int>(idOf(*key)) : std::nullopt);
    }

    void setOnSelected(std::function<void(const K&)> onSelected) {
        setOnSelectedId([this, onSelected = std::move(onSelected)](int id) {
            if (onSelected)
                onSelected(m_keys.at(static_cast<size_t>(id)));
        });
    }

    std::optional<K> highlightedKey() const { return keyOf(highlightedId()); }
    std::optional<K> pressedKey() const { return keyOf(pressedId()); }
    QRectF segmentRect(const K& key) { return segmentRectForId(idOf(key)); }

private:
    int idOf(const K& key) {
        const auto it = std::find(m_keys.cbegin(), m_keys.cend(), key);
        if (it != m_keys.cend())
            return static_cast<int>(it - m_keys.cbegin());
        m_keys.push_back(key);
        return static_cast<int>(m_keys.size() - 1);
    }

    std::optional<K> keyOf(std::optional<int> id) const {
        if (!id)
            return std::nullopt;
        return m_keys.at(static_cast<size_t>(*id));
    }

    std::vector<K> m_keys; // id -> key
};

} // namespace velyn
