/*
 * Queues core events and delivers them to listeners from the event loop. sendEvent() appends to
 * m_queue and posts one dispatchQueued(), which takes the whole queue and passes each event to
 * dispatch(); there hookFor() decodes it once for all listeners. An exception from decoding or
 * from a listener is reported and the remaining work goes on. No lock guards the queue or the
 * listener list, so calls belong on the manager's thread. Listeners are not owned and must be
 * removed before they are destroyed.
 */
#include "core/core_event_manager.h"

#include "common/print.h"

#include <functional>

namespace velyn {

namespace {

QString textData(const Json& data) {
    // Checked here so that the error names the "data" field.
    if (!data.is_string())
        throw JsonReadError(JsonReadError::Kind::WrongType, "data",
                            std::string("expected string, got ") + data.type_name());
    return fromStd(data.get_ref<const std::string&>());
}

// The event turned into a call of the matching hook, decoded before any listener hears of it.
std::function<void(CoreEventListener&)> hookFor(const CoreEvent& event) {
    switch (event.type) {
    case CoreEventType::log: {
        // The record is captured by value, so the hook does not depend on the event.
        const Log log = fromJson<Log>(event.data);
        return [log](CoreEventListener& listener) { listener.onLog(log); };
    }
    case CoreEventType::delay: {
        const Delay delay = fromJson<Delay>(event.data);
        return [delay](CoreEventListener& listener) { listener.onDelay(delay); };
    }
    case CoreEventType::request: {
        const TrackerInfo request = fromJson<TrackerInfo>(event.data);
        return [request](CoreEventListener& listener) { listener.onRequest(request); };
    }
    case CoreEventType::loaded: {
        const QString name = textData(event.data);
        return [name](CoreEventListener& listener) { listener.onLoaded(name); };
    }
    case CoreEventType::crash: {
        const QString message = textData(event.data);
        return [message](CoreEventListener& listener) { listener.onCrash(message); };
    }
    }
    throw JsonReadError(JsonReadError::Kind::UnknownName, "type", "not a core event type");
}

} // namespace

CoreEventManager::CoreEventManager(QObject* parent)
    : QObject(parent) {}

void CoreEventManager::sendEvent(CoreEvent event) {
    m_queue.push_back(std::move(event));
    if (m_dispatchScheduled)
        return;
    m_dispatchScheduled = true;
    QMetaObject::invokeMethod(this, &CoreEventManager::dispatchQueued, Qt::QueuedConnection);
}

void CoreEventManager::addListener(CoreEventListener* listener) {
    m_listeners.append(listener);
}

void CoreEventManager::removeListener(CoreEventListener* listener) {
    m_listeners.removeOne(listener);
}

void CoreEventManager::dispatchQueued() {
    // Cleared before the batch runs; otherwise an event sent by a hook would be queued with no
    // round posted for it.
    m_dispatchScheduled = false;
    // Events sent by a hook from here on wait for the next round, behind those queued now.
    std::deque<CoreEvent> batch;
    batch.swap(m_queue);
    for (const CoreEvent& event : batch)
        dispatch(event);
}

void CoreEventManager::dispatch(const CoreEvent& event) {
    std::function<void(CoreEventListener&)> hook;
    try {
        hook = hookFor(event);
    } catch (...) {
        reportUnhandledError(QStringLiteral("core event"), std::current_exception());
        return;
    }
    const QList<CoreEventListener*> snapshot = m_listeners;
    QList<CoreEventListener*> called;
    for (CoreEventListener* listener : snapshot) {
        // A listener registered twice is called twice; one removed by an earlier hook is skipped.
        called.append(listener);
        // Compares visits so far with current registrations: for a listener added twice whose
        // first call removes one, the second visit gives 2 > 1 and is skipped.
        if (called.count(listener) > m_listeners.count(listener))
            continue;
        // Caught per listener, so one that throws does not keep the event from those after it.
        try {
            hook(*listener);
        } catch (...) {
            reportUnhandledError(QStringLiteral("core event listener"), std::current_exception());
        }
    }
}

CoreEventManager& coreEventManager() {
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static CoreEventManager* instance = new CoreEventManager();
    return *instance;
}

} // namespace velyn

#include "moc_core_event_manager.cpp"
