/*
 * Turns the list of bindings into system-wide keys and their presses into controller calls. A
 * changed list goes through m_queue to reRegister(), which clears the backend, builds the
 * registrations and then registers them. A press comes back through onKeyDown to runAction(),
 * which starts the matching controller task detached. The callbacks hold this manager's address,
 * so it has to outlive the keys it registered.
 */
#include "desktop/hotkey_manager.h"

#include "common/detached.h"

#include <QCoroTimer>
#include <QUuid>

#include <vector>

namespace velyn {

HotKeyManager::HotKeyManager(HotKeyBackend& backend, HotKeyController& controller,
                             IdentifierSource newIdentifier)
    : m_backend(backend)
    , m_controller(controller)
    , m_newIdentifier(std::move(newIdentifier)) {
    if (!m_newIdentifier)
        m_newIdentifier = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
}

bool HotKeyManager::isRegistrable(const HotKeyAction& action) {
    return action.key.has_value() && !action.modifiers.isEmpty();
}

void HotKeyManager::onHotKeyActionsChanged(const QList<HotKeyAction>& actions) {
    // The first call passes even with an empty list, because m_previous is unset, and so clears
    // the keys.
    if (m_previous && *m_previous == actions)
        return;
    m_previous = actions;
    runDetached(m_queue.run([this, actions] { return reRegister(actions); }), QStringLiteral("hotkeys"));
}

QCoro::Task<void> HotKeyManager::settled() {
    while (m_queue.isBusy())
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
}

// The list is taken by value so that the coroutine's frame owns it across the awaits.
QCoro::Task<bool> HotKeyManager::reRegister(QList<HotKeyAction> actions) {
    co_await m_backend.unregisterAll();
    std::vector<HotKeyRegistration> registrations;
    for (const HotKeyAction& binding : actions) {
        if (!isRegistrable(binding))
            continue;
        HotKeyRegistration registration;
        registration.identifier = m_newIdentifier();
        registration.usageCode = static_cast<int>(*binding.key);
        for (const KeyboardModifier modifier : binding.modifiers)
            registration.modifiers << modifier;
        registration.systemWide = true;
        // The action is copied, since the binding is gone by the time the key is pressed.
        registration.onKeyDown = [this, action = binding.action] { runAction(action); };
        registrations.push_back(std::move(registration));
    }
    std::vector<QCoro::Task<void>> runs;
    runs.reserve(registrations.size());
    // The tasks start when they are called, so registrations can overlap; the vector must not
    // change until they end, as they were given references into it.
    for (const HotKeyRegistration& registration : registrations)
        runs.push_back(m_backend.registerHotKey(registration));
    for (auto& run : runs)
        co_await std::move(run);
    co_return true;
}

void HotKeyManager::runAction(HotAction action) {
    switch (action) {
    case HotAction::start:
        runDetached(m_controller.updateStart(), QStringLiteral("hotkey start"));
        return;
    case HotAction::view:
        runDetached(m_controller.updateVisible(), QStringLiteral("hotkey view"));
        return;
    case HotAction::mode:
        runDetached(m_controller.updateMode(), QStringLiteral("hotkey mode"));
        return;
    case HotAction::proxy:
        runDetached(m_controller.updateSystemProxy(), QStringLiteral("hotkey proxy"));
        return;
    case HotAction::tun:
        runDetached(m_controller.updateTun(), QStringLiteral("hotkey tun"));
        return;
    }
}

} // namespace velyn
