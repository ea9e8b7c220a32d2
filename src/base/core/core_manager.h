#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"
#include "common/throttle.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_manager_ports.h"
#include "core/delay_batch.h"

#include <chrono>

namespace velyn {

// Feeds the core's events into the application's state and reacts to a crash of the core; watches the
// state that obliges the core to be reconfigured (the current profile, the live settings) or its log to
// be switched. It hears the core's events from construction to destruction, and watches the state from
// `watchState` on: the reactions need an application controller attached to the state.
class CoreManager final : public CoreEventListener {
public:
    struct Timings {
        // Quiet time after the last delay result or provider load before the groups are reloaded.
        std::chrono::milliseconds groupsReloadQuiet = std::chrono::seconds(5);
    };

    CoreManager(CoreController& controller, CoreEventManager& events, Debouncer& debouncer,
                CoreManagerPorts ports, Timings timings);
    CoreManager(CoreController& controller, CoreEventManager& events, Debouncer& debouncer,
                CoreManagerPorts ports);
    ~CoreManager() override;

    CoreManager(const CoreManager&) = delete;
    CoreManager& operator=(const CoreManager&) = delete;

    // Starts watching the profile, the live settings and the log switch, and tells the core now whether to
    // send its log. Later calls do nothing.
    void watchState();
    bool isWatching() const { return m_watching; }

    void onLog(const Log& log) override;
    void onDelay(const Delay& delay) override;
    void onRequest(const TrackerInfo& request) override;
    void onLoaded(const QString& providerName) override;
    void onCrash(const QString& message) override;

private:
    void storeDelays(const QList<Delay>& delays);
    QCoro::Task<void> refreshProvider(QString name);
    void switchLog(bool on);

    CoreController& m_controller;
    CoreEventManager& m_events;
    Debouncer& m_debouncer;
    CoreManagerPorts m_ports;
    Timings m_timings;
    Subscription m_profileWatch;
    Subscription m_paramsWatch;
    Subscription m_logsWatch;
    bool m_watching = false;
    OwnerLifetime m_lifetime;
    // The core's delay results of one turn of the event loop go to the state as one change: after a test
    // of thousands of nodes they come by the thousand. Stores nothing once this manager is ending.
    DelayBatch m_delays{[this, alive = m_lifetime.watch()](const QList<Delay>& delays) {
        if (alive.alive())
            storeDelays(delays);
    }};
};

} // namespace velyn
