#pragma once

// Global hotkeys on X11: built where the X client library is present (VELYN_HAVE_XCB).

#include "desktop/hotkey_backend.h"

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

struct xcb_connection_t;

namespace velyn {

// A key combination that cannot be registered: no display to register it with, a key or modifier the
// display has no counterpart for, or a combination that another program holds already.
class HotKeyUnavailableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

#ifdef VELYN_HAVE_XCB

// The X keysym of the key that a USB HID keyboard usage names (its symbol on a US layout), or nothing for a
// usage that names no key. Both forms of the code are taken: the bare usage (0x04 for A) and the usage
// qualified with the keyboard page in its upper half (0x00070004).
std::optional<quint32> x11KeysymForUsage(qint64 usageCode);

// The X modifier mask of a modifier set, or nothing when one of them never reaches an X server (fn is
// handled inside the keyboard). On X, meta is the Super key.
std::optional<quint16> x11ModifierMask(const QList<KeyboardModifier>& modifiers);

// The key code of the display's keyboard that gives the keysym, or nothing when no key gives it. A key that
// gives the symbol unshifted is preferred over one that gives it with Shift.
std::optional<quint8> x11KeycodeForKeysym(xcb_connection_t* connection, quint32 keysym);

// System-wide keys as passive key grabs on the root window of an X display, over a connection of its own
// (so it works whatever Qt's platform is). Presses reach the callbacks on the event loop of the thread
// that made the backend; only presses count, and a held key's auto-repeat does not fire again.
class X11HotKeyBackend final : public HotKeyBackend {
public:
    // Connects to the named display, or to the one $DISPLAY names when the name is empty. Without a display
    // the backend is made all the same and refuses every registration.
    explicit X11HotKeyBackend(const QString& displayName = {});
    ~X11HotKeyBackend() override;

    X11HotKeyBackend(const X11HotKeyBackend&) = delete;
    X11HotKeyBackend& operator=(const X11HotKeyBackend&) = delete;

    bool isAvailable() const;
    // Why registrations are refused; empty while the display is connected.
    QString unavailableReason() const;

    QCoro::Task<void> unregisterAll() override;
    // Fails with HotKeyUnavailableError; then nothing of the registration stays grabbed.
    QCoro::Task<void> registerHotKey(const HotKeyRegistration& registration) override;

private:
    class Session;
    std::unique_ptr<Session> m_session;
    QString m_unavailableReason;
};

#endif

// The global-hotkey layer of this machine: key grabs on the X display where one can be reached, otherwise a
// layer that accepts the bindings and never fires (the log says why once).
std::unique_ptr<HotKeyBackend> makeSystemHotKeyBackend();

} // namespace velyn
