/*
 * Evaluates a piecewise linear value over 0..1 by walking weighted steps, each scaled by the total
 * summed at construction, and caches a variant with the weights mirrored.
 */
#include "widgets/open_container/tween_sequence.h"

#include <algorithm>

namespace velyn {

FlippableTweenSequence::FlippableTweenSequence(QList<TweenItem> items)
    : m_items(std::move(items)) {
    for (const TweenItem& item : std::as_const(m_items))
        m_total += item.weight;
}

qreal FlippableTweenSequence::at(qreal t) const {
    if (m_items.isEmpty() || m_total <= 0)
        return 0;
    t = std::clamp(t, 0.0, 1.0);
    if (t >= 1.0)
        return m_items.last().end;
    qreal start = 0;
    for (const TweenItem& item : m_items) {
        const qreal end = start + item.weight / m_total;
        if (t < end) {
            const qreal local = end > start ? (t - start) / (end - start) : 1.0;
            return item.begin + (item.end - item.begin) * local;
        }
        start = end;
    }
    // Reached when rounding leaves the summed shares just below 1 and t falls in that gap.
    return m_items.last().end;
}

const FlippableTweenSequence& FlippableTweenSequence::flipped() const {
    if (!m_flipped) {
        QList<TweenItem> items = m_items;
        const qsizetype n = items.size();
        // Begin and end stay put while weights swap: 0.2, 0.2, 0.6 becomes 0.6, 0.2, 0.2.
        for (qsizetype i = 0; i < n; ++i)
            items[i].weight = m_items[n - 1 - i].weight;
        m_flipped = std::make_shared<const FlippableTweenSequence>(std::move(items));
    }
    return *m_flipped;
}

} // namespace velyn
