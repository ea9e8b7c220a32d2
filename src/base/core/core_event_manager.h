#pragma once

#include "models/core_protocol.h"
#include "models/log.h"
#include "models/tracker_info.h"

#include <QList>
#include <QObject>
#include <QString>

#include <deque>

namespace velyn {

// What the core's events are turned into, one hook per event type.
class CoreEventListener {
public:
    virtual ~CoreEventListener() = default;

    virtual void onLog(const Log& log) = 0;
    virtual void onDelay(const Delay& delay) = 0;
    virtual void onRequest(const TrackerInfo& request) = 0;
    virtual void onLoaded(const QString& providerName) = 0;
    virtual void onCrash(const QString& message) = 0;
};

// Fans the core's events out to the listeners. An event is queued and reaches them later on the event
// loop, never inside the call that sent it, and events reach them in the order sent. Each event's data
// is decoded into the record its hook expects; an event that does not decode is reported and reaches
// nobody.
class CoreEventManager : public QObject {
    Q_OBJECT
public:
    explicit CoreEventManager(QObject* parent = nullptr);

    void sendEvent(CoreEvent event);

    // A listener added twice is called twice; removing takes out one registration. Listeners are
    // called over a snapshot of the list: one added while an event is dispatched hears only later
    // events, and one removed meanwhile is not called any more.
    void addListener(CoreEventListener* listener);
    void removeListener(CoreEventListener* listener);

private:
    void dispatchQueued();
    void dispatch(const CoreEvent& event);

    std::deque<CoreEvent> m_queue;
    bool m_dispatchScheduled = false;
    QList<CoreEventListener*> m_listeners;
};

// The process-wide fan-out, made on first use.
CoreEventManager& coreEventManager();

} // namespace velyn
