#pragma once

#include "common/latest_wins_queue.h"
#include "desktop/hotkey_backend.h"
#include "models/config.h"

#include <QList>

#include <functional>
#include <optional>

namespace velyn {

// What the hotkeys set off in the application; each is started, not waited for.
class HotKeyController {
public:
    virtual ~HotKeyController() = default;
    virtual QCoro::Task<void> updateStart() = 0;
    virtual QCoro::Task<void> updateVisible() = 0;
    virtual QCoro::Task<void> updateMode() = 0;
    virtual QCoro::Task<void> updateSystemProxy() = 0;
    virtual QCoro::Task<void> updateTun() = 0;
};

// Keeps the system-wide keys in step with the stored bindings: every change of the list unregisters
// everything and registers the current bindings anew. Changes that come while a run is busy wait, and
// only the newest of them runs, so the keys always end as the latest list.
class HotKeyManager {
public:
    using IdentifierSource = std::function<QString()>;

    // Without `newIdentifier`, registrations get version-4 UUIDs.
    HotKeyManager(HotKeyBackend& backend, HotKeyController& controller, IdentifierSource newIdentifier = {});

    // Called with the stored list at once and then at every change.
    void onHotKeyActionsChanged(const QList<HotKeyAction>& actions);

    // A binding is registered only with a key and at least one modifier.
    static bool isRegistrable(const HotKeyAction& action);

    // Waits until the queued re-registrations have run (for tests and the exit sequence).
    QCoro::Task<void> settled();

private:
    QCoro::Task<bool> reRegister(QList<HotKeyAction> actions);
    void runAction(HotAction action);

    HotKeyBackend& m_backend;
    HotKeyController& m_controller;
    IdentifierSource m_newIdentifier;
    std::optional<QList<HotKeyAction>> m_previous;
    LatestWinsQueue m_queue;
};

} // namespace velyn
