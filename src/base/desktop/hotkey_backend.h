#pragma once

#include "enum/enums.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace velyn {

// One system-wide key combination to register.
struct HotKeyRegistration {
    QString identifier; // unique per registration
    int usageCode = 0;  // USB HID usage code of the physical key
    QList<KeyboardModifier> modifiers;
    bool systemWide = true; // acts everywhere, not only while the window has focus
    std::function<void()> onKeyDown;
};

// The global-hotkey layer of the platform.
class HotKeyBackend {
public:
    virtual ~HotKeyBackend() = default;
    // Removes every key this process registered.
    virtual QCoro::Task<void> unregisterAll() = 0;
    virtual QCoro::Task<void> registerHotKey(const HotKeyRegistration& registration) = 0;
};

// Used where the platform offers no global hotkeys: registrations are accepted and never fire.
class NoHotKeyBackend final : public HotKeyBackend {
public:
    QCoro::Task<void> unregisterAll() override { co_return; }
    QCoro::Task<void> registerHotKey(const HotKeyRegistration&) override { co_return; }
};

} // namespace velyn
