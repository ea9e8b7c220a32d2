#pragma once

#include "common/lifetime.h"
#include "common/notifier.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace velyn {

class ProviderContainer;
class InitControllerExt;
class SetupControllerExt;
class ProxiesControllerExt;
class ProfilesControllerExt;
class SystemControllerExt;
class CoreControllerExt;
class CommonControllerExt;
class StateControllerExt;
class LogsControllerExt;
class StoreControllerExt;
class BackBlockControllExt;

// The one object through which screens, the tray, the hotkeys, the window handling and the core manager act
// on the system. It keeps almost no state of its own: it reads and changes the application state through the
// state container it is attached to. Its operations are grouped into families, one class each.
class AppController {
public:
    AppController();
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // Called once by the root view after its first frame: keeps the container and runs the start sequence.
    // A second attach throws and changes nothing.
    QCoro::Task<void> attach(ProviderContainer& ref);
    // Keeps the container without running the start sequence: for tests that drive single families.
    // Throws like `attach` when a container is already kept.
    void attachWithoutInit(ProviderContainer& ref);

    // The state container; throws before `attach` and once the container has gone. When it goes, so does
    // everything this controller acts on: its lifetime ends with it, so work still pending unwinds.
    ProviderContainer& ref() const;
    bool hasRef() const { return m_ref != nullptr; }
    // True once the start sequence has returned; log lines reach the in-app list only from then on.
    bool attached() const { return m_attached; }

    // Start of the last user-triggered subscription refresh, in milliseconds since the epoch.
    std::optional<qint64> lastManualRefresh;
    // A profile without nodes has been reported and no non-empty group list loaded since.
    bool emptyNodeReported = false;

    InitControllerExt& init() { return *m_init; }
    SetupControllerExt& setup() { return *m_setup; }
    ProxiesControllerExt& proxies() { return *m_proxies; }
    ProfilesControllerExt& profiles() { return *m_profiles; }
    SystemControllerExt& system() { return *m_system; }
    CoreControllerExt& core() { return *m_core; }
    CommonControllerExt& common() { return *m_common; }
    StateControllerExt& state() { return *m_state; }
    LogsControllerExt& logs() { return *m_logs; }
    StoreControllerExt& store() { return *m_store; }
    BackBlockControllExt& backBlock() { return *m_backBlock; }

    // Ends with the controller. Every operation that waits takes a watch first and checks it after each
    // wait, so work still pending when the controller goes unwinds without touching it.
    const OwnerLifetime& lifetime() const { return m_lifetime; }

private:
    ProviderContainer* m_ref = nullptr;
    bool m_attached = false;
    std::unique_ptr<InitControllerExt> m_init;
    std::unique_ptr<SetupControllerExt> m_setup;
    std::unique_ptr<ProxiesControllerExt> m_proxies;
    std::unique_ptr<ProfilesControllerExt> m_profiles;
    std::unique_ptr<SystemControllerExt> m_system;
    std::unique_ptr<CoreControllerExt> m_core;
    std::unique_ptr<CommonControllerExt> m_common;
    std::unique_ptr<StateControllerExt> m_state;
    std::unique_ptr<LogsControllerExt> m_logs;
    std::unique_ptr<StoreControllerExt> m_store;
    std::unique_ptr<BackBlockControllExt> m_backBlock;
    Subscription m_containerEnd;
    OwnerLifetime m_lifetime;
};

// The process-wide controller, created on first use.
AppController& appController();

} // namespace velyn
