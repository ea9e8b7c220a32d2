#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"
#include "common/throttle.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_manager_ports.h"

#include <chrono>

namespace velyn {

// Feeds the core's events into the application's state and reacts to a crash of the core; watches the
// state that obliges the core to be reconfigured (the current profile, the live settings) or its log to
// be switched. It listens from construction to destruction.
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

    void onLog(const Log& log) override;
    void onDelay(const Delay& delay) override;
    void onRequest(const TrackerInfo& request) override;
    void onLoaded(const QString& providerName) override;
    void onCrash(const QString& message) override;

private:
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
    OwnerLifetime m_lifetime;
};

} // namespace velyn
