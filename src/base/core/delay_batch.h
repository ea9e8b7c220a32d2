#pragma once

#include "models/core_protocol.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace velyn {

// Latency results on their way to the delay store: kept as they arrive and handed over together at the end
// of the turn of the event loop, at most once a frame. A test whose answers trickle in one or two at a time
// then costs the store (and everything that watches it) no more per node than one whose answers come in
// bursts of hundreds, and no screen is told more often than it can show.
class DelayBatch {
public:
    using Store = std::function<void(const QList<Delay>& delays)>;

    static constexpr std::chrono::milliseconds kFrame{16};

    explicit DelayBatch(Store store);
    // Hands over what is still kept.
    ~DelayBatch();
    DelayBatch(const DelayBatch&) = delete;
    DelayBatch& operator=(const DelayBatch&) = delete;

    // Keeps the result for the end of this turn of the event loop, or for the next frame when the last
    // hand-over was less than a frame ago.
    void add(Delay delay);
    // Hands over what is kept now, in arrival order.
    void flush();

private:
    Store m_store;
    QList<Delay> m_pending;
    // The receiver of the hand-over to come: it goes with the batch, and that hand-over with it.
    std::unique_ptr<QObject> m_turn = std::make_unique<QObject>();
    bool m_posted = false;
    bool m_handOverAtTurnEnd = false; // the posted hand-over comes at the end of this turn, not a frame later
    QElapsedTimer m_sinceFlush; // invalid until the first hand-over
    // What the hand-overs so far cost, to foresee the next one's cost in the turn's budget.
    qint64 m_handedOverNs = 0;
    qint64 m_handedOver = 0;
    // The part of the turn's budget set aside for the hand-over queued for the turn's end.
    std::chrono::nanoseconds m_setAside{0};
};

} // namespace velyn
