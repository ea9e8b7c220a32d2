#include "common/delay_batch.h"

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
    if (m_posted)
        return;
    m_posted = true;
    const auto handOver = [this] {
        m_posted = false;
        flush();
    };
    const qint64 sinceFlush = m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : kFrame.count();
    if (sinceFlush >= kFrame.count())
        QMetaObject::invokeMethod(m_turn.get(), handOver, Qt::QueuedConnection);
    else
        QTimer::singleShot(std::chrono::milliseconds(kFrame.count() - sinceFlush), Qt::PreciseTimer, m_turn.get(),
                           handOver);
}

void DelayBatch::flush() {
    if (m_pending.isEmpty())
        return;
    // Taken first: the store's watchers may add results of their own.
    const QList<Delay> delays = std::exchange(m_pending, {});
    m_sinceFlush.start();
    // Its cost grows with what it hands over and cannot be cut: it counts toward the turn, so that the work
    // sliced by the turn's budget leaves the loop sooner.
    TurnBudget::forThisThread().charge();
    m_store(delays);
}

} // namespace velyn
