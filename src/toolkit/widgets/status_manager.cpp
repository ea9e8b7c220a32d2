/*
 * Shows queued notices one after another, each until its timer fires or it is cancelled. A new
 * notice joins the waiting list, and the queue step moves the front one to the shown list and
 * starts its timer. Removal frees the place and runs the queue step again.
 */
#include "widgets/status_manager.h"

#include "common/identifiers.h"
#include "common/print.h"
#include "widgets/ui_clock.h"

#include <algorithm>

namespace velyn {

namespace {
constexpr std::chrono::milliseconds kNoticeDuration{3000};
} // namespace

StatusManager::StatusManager(QObject* parent)
    : QObject(parent) {}

StatusManager::~StatusManager() {
    // Notices still waiting are dropped unseen; the timers are children and go with this object.
    m_waiting.clear();
    m_timers.clear();
}

void StatusManager::message(const QString& text, const std::optional<MessageAction>& actionState) {
    m_waiting.push_back(CommonMessage{Ids::uuidV4(), text, kNoticeDuration, actionState});
    commonPrint().log(QStringLiteral("message: ") + text);
    processQueue();
}

void StatusManager::processQueue() {
    if (m_busy || m_waiting.empty())
        return;
    m_busy = true;
    // A copy, because pop_front destroys the element it came from.
    const CommonMessage next = m_waiting.front();
    m_waiting.pop_front();
    QList<CommonMessage> shown = m_shown;
    shown.append(next);
    m_shown = shown;
    auto* timer = new UiTimer(this);
    timer->setSingleShot(true);
    connect(timer, &UiTimer::timeout, this, [this, id = next.id] { removeMessage(id); });
    m_timers.insert(next.id, timer);
    timer->start(next.duration);
    emit shownChanged();
}

void StatusManager::removeMessage(const QString& id) {
    // Taking the entry out of the hash first means each timer is dropped once. It is deleted later
    // because this call may come from that timer's own timeout signal.
    if (UiTimer* timer = m_timers.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
    QList<CommonMessage> shown;
    std::copy_if(m_shown.begin(), m_shown.end(), std::back_inserter(shown),
                 [&id](const CommonMessage& m) { return m.id != id; });
    m_shown = shown;
    // Must be cleared before processQueue(), which returns at once while it is set.
    m_busy = false;
    emit shownChanged();
    processQueue();
}

void StatusManager::cancelMessage(const QString& id) {
    std::erase_if(m_waiting, [&id](const CommonMessage& m) { return m.id == id; });
    // Only a shown notice has a timer. Without this test, cancelling a waiting or unknown id would
    // clear m_busy and bring up a second notice beside the first.
    if (m_timers.contains(id))
        removeMessage(id);
}

} // namespace velyn

#include "moc_status_manager.cpp"
