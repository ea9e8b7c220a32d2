#pragma once

#include <QList>

#include <memory>

namespace velyn {

// One step of a sequence: from `begin` to `end` (equal for a constant) over a share of the run given by its
// weight.
struct TweenItem {
    qreal begin;
    qreal end;
    qreal weight;
};

// A weighted sequence of steps over an animation value 0..1, each step taking its weight's share of the run.
// Its flipped form keeps the steps in order but takes their weights in reverse, so a run backwards mirrors
// the timing of the run forwards.
class FlippableTweenSequence {
public:
    explicit FlippableTweenSequence(QList<TweenItem> items);

    qreal at(qreal t) const;
    // Built on first use and kept.
    const FlippableTweenSequence& flipped() const;

    const QList<TweenItem>& items() const { return m_items; }

private:
    QList<TweenItem> m_items;
    qreal m_total = 0;
    mutable std::shared_ptr<const FlippableTweenSequence> m_flipped;
};

} // namespace velyn
