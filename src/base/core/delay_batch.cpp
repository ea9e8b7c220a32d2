#include "core/delay_batch.h"

#include "common/turn_budget.h"

#include <QTimer>

#include <utility>

namespace velyn {

DelayBatch::DelayBatch(Store store)
    : m_store(std::move(store)) {}

DelayBatch::~DelayBatch() {
    flush();
}

void DelayBatch::add(Delay delay) {
    m_pending.append(std::move(delay));
    if (!m_posted) {
        m_posted = true;
        const auto handOver = [this] {
            m_posted = false;
            flush();
        };
        const qint64 sinceFlush = m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : kFrame.count();
        m_handOverAtTurnEnd = sinceFlush >= kFrame.count();
        if (m_handOverAtTurnEnd)
            QMetaObject::invokeMethod(m_turn.get(), handOver, Qt::QueuedConnection);
        else
            QTimer::singleShot(std::chrono::milliseconds(kFrame.count() - sinceFlush), Qt::PreciseTimer,
                               m_turn.get(), handOver);
    }
    // The hand-over at the turn's end costs about what the earlier ones cost per result: that much of the
    // turn's budget is set aside for it, so that the turn with it fits the budget.
    if (m_handOverAtTurnEnd && m_handedOver > 0) {
        const std::chrono::nanoseconds share(m_handedOverNs / m_handedOver);
        TurnBudget::forThisThread().setAside(share);
        m_setAside += share;
    }
}

void DelayBatch::flush() {
    if (m_pending.isEmpty())
        return;
    // Taken first: the store's watchers may add results of their own.
    const QList<Delay> delays = std::exchange(m_pending, {});
    m_sinceFlush.start();
    // Its cost grows with what it hands over and cannot be cut: it counts toward the turn, so that the work
    // sliced by the turn's budget leaves the loop sooner; what was set aside for it is now counted so.
    TurnBudget& budget = TurnBudget::forThisThread();
    budget.release(std::exchange(m_setAside, std::chrono::nanoseconds(0)));
    budget.charge();
    QElapsedTimer storing;
    storing.start();
    m_store(delays);
    m_handedOverNs += storing.nsecsElapsed();
    m_handedOver += delays.size();
}

} // namespace velyn
