#pragma once

#include "models/view_state.h"

#include <QHash>
#include <QObject>

#include <deque>
#include <optional>

namespace velyn {

class UiTimer;

// The in-app notice queue: one notice on screen at a time, each for its duration (3 s), in the order they
// were asked for. Swiping the card away or pressing its action shows the next one at once.
class StatusManager final : public QObject {
    Q_OBJECT
public:
    explicit StatusManager(QObject* parent = nullptr);
    ~StatusManager() override;

    // Queues a notice (an empty text too) and shows it when nothing else is shown.
    void message(const QString& text, const std::optional<MessageAction>& actionState = std::nullopt);
    // Removes a notice, waiting or shown; a shown one makes room for the next at once.
    void cancelMessage(const QString& id);

    // The notices on screen: at most one.
    const QList<CommonMessage>& shown() const { return m_shown; }
    // The notices not yet shown, in order.
    QList<CommonMessage> waiting() const { return {m_waiting.begin(), m_waiting.end()}; }

signals:
    void shownChanged();

private:
    void processQueue();
    void removeMessage(const QString& id);

    QList<CommonMessage> m_shown;
    std::deque<CommonMessage> m_waiting;
    QHash<QString, UiTimer*> m_timers;
    bool m_busy = false;
};

} // namespace velyn
