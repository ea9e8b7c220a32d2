#include "common/delay_batch.h"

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
    m_store(delays);
}

} // namespace velyn
