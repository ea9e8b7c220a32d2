#pragma once

#include "common/fixed_list.h"
#include "common/notifier.h"
#include "models/core_protocol.h"
#include "models/delay_map.h"
#include "models/log.h"
#include "models/ordered_map.h"
#include "models/tracker_info.h"
#include "models/traffic.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// The application-state notifiers that have operations of their own. The others are plain `Notifier<T>`s.

namespace velyn {

// A trigger: raising it asks the derived providers that watch it to run their work again; its value means
// nothing by itself.
class Counter : public Notifier<qint64> {
public:
    using Notifier::Notifier;

    // Raises the counter by one; yields the value before.
    qint64 add();
};

// A bounded list held as state. Every change publishes a new list object over the same items (bounded lists
// compare by identity), so every change notifies.
template <typename T> class BoundedListNotifier : public Notifier<FixedList<T>> {
public:
    using Notifier<FixedList<T>>::Notifier;

protected:
    // Appends one item; beyond the capacity the oldest items drop out.
    void append(T item) {
        FixedList<T> next = this->state().copyWith();
        next.add(std::move(item));
        this->setState(std::move(next));
    }

    void removeAll() {
        FixedList<T> next = this->state().copyWith();
        next.clear();
        this->setState(std::move(next));
    }
};

// The in-app log: the program's own lines and the core's.
class Logs : public BoundedListNotifier<Log> {
public:
    using BoundedListNotifier::BoundedListNotifier;
    void addLog(Log log) { append(std::move(log)); }
    // Appends to the list held now without publishing a new one, so nobody is told: the program's own
    // lines come often and the log screen refreshes by itself.
    void addLogInPlace(Log log) {
        FixedList<Log> current = state(); // the same list object: its items are shared
        current.add(std::move(log));
    }
};

// The requests the core reported, oldest first.
class Requests : public BoundedListNotifier<TrackerInfo> {
public:
    using BoundedListNotifier::BoundedListNotifier;
    void addRequest(TrackerInfo request) { append(std::move(request)); }
};

// The per-second traffic samples while the proxy runs.
class Traffics : public BoundedListNotifier<Traffic> {
public:
    using BoundedListNotifier::BoundedListNotifier;
    void addTraffic(Traffic traffic) { append(std::move(traffic)); }
    void clear() { removeAll(); }
};

// The core's proxy and rule providers.
class Providers : public Notifier<QList<ExternalProvider>> {
public:
    using Notifier::Notifier;

    // Replaces the entry of the same name; a provider that matches no entry (or none) changes nothing: the
    // list is never extended here.
    void setProvider(const std::optional<ExternalProvider>& provider);
};

class DelayDataSource : public Notifier<DelayMap> {
public:
    using Notifier::Notifier;

    // Records one result; the value already stored changes nothing and tells nobody.
    void setDelay(const Delay& delay);
    // Records results in order (a later one for the same node and address wins) as one change: the map read
    // before keeps its values, the batch costs what it changes, and the watchers are told once, unless every
    // value was stored already.
    void setDelays(const QList<Delay>& delays);
};

// Whether work under one tag is running. Once switched on, the flag stays on for at least the minimum
// visible time, so that a quick piece of work does not just flicker.
class Loading : public Notifier<bool> {
public:
    static constexpr std::chrono::milliseconds kMinimumVisible{1000};

    explicit Loading(bool initial = false, std::chrono::milliseconds minimumVisible = kMinimumVisible);
    ~Loading() override;

    // Switches the flag on and cancels any pending delayed switch-off.
    void start();

    // Switches the flag off: at once when it has been on for the minimum time (or was never started),
    // otherwise when the rest of that time has passed, unless it was started again meanwhile.
    void stop();

private:
    std::chrono::milliseconds m_minimumVisible;
    std::optional<qint64> m_startedAt;       // milliseconds since the epoch; stop does not clear it
    std::unique_ptr<QObject> m_pendingStops; // owns the delayed switch-offs; dropping it cancels them
};

} // namespace velyn
