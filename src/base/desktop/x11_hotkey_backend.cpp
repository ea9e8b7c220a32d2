#include "desktop/x11_hotkey_backend.h"

#include "common/print.h"

#ifdef VELYN_HAVE_XCB
#include <QSocketNotifier>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>
#endif

namespace velyn {

#ifdef VELYN_HAVE_XCB

namespace {

constexpr qint64 kKeyboardPage = 0x07;

// Runs of usages whose keysyms follow one another.
struct UsageRun {
    quint16 firstUsage;
    quint16 lastUsage;
    quint32 firstKeysym;
};

constexpr UsageRun kUsageRuns[] = {
    {0x04, 0x1D, XK_a},    // letters
    {0x1E, 0x26, XK_1},    // digits 1 to 9; 0 comes after them
    {0x3A, 0x45, XK_F1},   // F1 to F12
    {0x59, 0x61, XK_KP_1}, // keypad 1 to 9
    {0x68, 0x73, XK_F13},  // F13 to F24
};

struct UsageKey {
    quint16 usage;
    quint32 keysym;
};

constexpr UsageKey kUsageKeys[] = {
    {0x27, XK_0},
    {0x28, XK_Return},
    {0x29, XK_Escape},
    {0x2A, XK_BackSpace},
    {0x2B, XK_Tab},
    {0x2C, XK_space},
    {0x2D, XK_minus},
    {0x2E, XK_equal},
    {0x2F, XK_bracketleft},
    {0x30, XK_bracketright},
    {0x31, XK_backslash},
    {0x32, XK_backslash}, // the ISO key beside Return reaches X as the backslash key
    {0x33, XK_semicolon},
    {0x34, XK_apostrophe},
    {0x35, XK_grave},
    {0x36, XK_comma},
    {0x37, XK_period},
    {0x38, XK_slash},
    {0x39, XK_Caps_Lock},
    {0x46, XK_Print},
    {0x47, XK_Scroll_Lock},
    {0x48, XK_Pause},
    {0x49, XK_Insert},
    {0x4A, XK_Home},
    {0x4B, XK_Prior},
    {0x4C, XK_Delete},
    {0x4D, XK_End},
    {0x4E, XK_Next},
    {0x4F, XK_Right},
    {0x50, XK_Left},
    {0x51, XK_Down},
    {0x52, XK_Up},
    {0x53, XK_Num_Lock},
    {0x54, XK_KP_Divide},
    {0x55, XK_KP_Multiply},
    {0x56, XK_KP_Subtract},
    {0x57, XK_KP_Add},
    {0x58, XK_KP_Enter},
    {0x62, XK_KP_0},
    {0x63, XK_KP_Decimal},
    {0x64, XK_less}, // the ISO key beside the left Shift
    {0x65, XK_Menu},
    {0x67, XK_KP_Equal},
    {0x74, XK_Execute},
    {0x75, XK_Help},
    {0x77, XK_Select},
    {0x79, XK_Redo},
    {0x7A, XK_Undo},
    {0x7B, XF86XK_Cut},
    {0x7C, XF86XK_Copy},
    {0x7D, XF86XK_Paste},
    {0x7E, XK_Find},
    {0x7F, XF86XK_AudioMute},
    {0x80, XF86XK_AudioRaiseVolume},
    {0x81, XF86XK_AudioLowerVolume},
    {0x85, XK_KP_Separator},
    {0xE0, XK_Control_L},
    {0xE1, XK_Shift_L},
    {0xE2, XK_Alt_L},
    {0xE3, XK_Super_L},
    {0xE4, XK_Control_R},
    {0xE5, XK_Shift_R},
    {0xE6, XK_Alt_R},
    {0xE7, XK_Super_R},
};

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// Which physical key, with which modifiers held.
struct Combination {
    xcb_keycode_t keycode = 0;
    quint16 mask = 0;
    auto operator<=>(const Combination&) const = default;
};

// The keysyms each key code gives, as the display's core keyboard mapping lists them.
class KeyboardMap {
public:
    explicit KeyboardMap(xcb_connection_t* connection) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        m_firstKeycode = setup->min_keycode;
        const auto count = static_cast<quint8>(setup->max_keycode - setup->min_keycode + 1);
        const Reply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, m_firstKeycode, count), nullptr));
        if (!reply)
            return;
        m_perKeycode = reply->keysyms_per_keycode;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
        m_keysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
    }

    // Unshifted positions are searched first, so that a symbol's own key wins over another key that gives
    // the same symbol with Shift; keypad digits are found in their shifted place after that.
    std::optional<xcb_keycode_t> keycodeFor(xcb_keysym_t keysym) const {
        for (const bool unshiftedOnly : {true, false}) {
            for (std::size_t at = 0; at < m_keysyms.size(); ++at) {
                const std::size_t column = at % static_cast<std::size_t>(m_perKeycode);
                if (m_keysyms[at] == keysym && (!unshiftedOnly || column % 2 == 0))
                    return static_cast<xcb_keycode_t>(m_firstKeycode + at / m_perKeycode);
            }
        }
        return std::nullopt;
    }

private:
    xcb_keycode_t m_firstKeycode = 0;
    int m_perKeycode = 1;
    std::vector<xcb_keysym_t> m_keysyms;
};

// The modifier bit that the Num Lock key sets; it sits on Mod2 on nearly every keyboard map.
quint16 numLockMask(xcb_connection_t* connection, const KeyboardMap& keyboard) {
    const std::optional<xcb_keycode_t> numLock = keyboard.keycodeFor(XK_Num_Lock);
    const Reply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (numLock && reply) {
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int k = 0; k < perModifier; ++k) {
                if (keycodes[modifier * perModifier + k] == *numLock)
                    return static_cast<quint16>(1u << modifier);
            }
        }
    }
    return XCB_MOD_MASK_2;
}

// One combination grabbed on the root window in every variant of the lock keys that should not matter
// (a key pressed with Num Lock or Caps Lock on is still the same hotkey); released when destroyed.
class KeyGrab {
public:
    KeyGrab(xcb_connection_t* connection, xcb_window_t root, Combination combination, quint16 ignored)
        : m_connection(connection)
        , m_root(root)
        , m_keycode(combination.keycode) {
        for (quint16 variant = 0; variant <= ignored; ++variant) {
            if ((variant & ~ignored) == 0)
                m_masks.push_back(static_cast<quint16>(combination.mask | variant));
        }
        std::vector<xcb_void_cookie_t> cookies;
        for (const quint16 mask : m_masks)
            cookies.push_back(xcb_grab_key_checked(connection, 0, root, mask, m_keycode, XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_ASYNC));
        std::optional<quint8> refusal;
        for (const xcb_void_cookie_t cookie : cookies) {
            const Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
            if (error && !refusal)
                refusal = error->error_code;
        }
        if (!refusal)
            return;
        release();
        if (*refusal == XCB_ACCESS)
            throw HotKeyUnavailableError("The key combination is already taken by another program");
        throw HotKeyUnavailableError("The X server refused the key grab (error " + std::to_string(*refusal) +
                                     ")");
    }

    ~KeyGrab() { release(); }

    KeyGrab(const KeyGrab&) = delete;
    KeyGrab& operator=(const KeyGrab&) = delete;

private:
    void release() {
        for (const quint16 mask : m_masks)
            xcb_ungrab_key(m_connection, m_keycode, m_root, mask);
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_keycode_t m_keycode;
    std::vector<quint16> m_masks;
};

// A combination this process holds, and what its presses set off.
struct Binding {
    std::unique_ptr<KeyGrab> grab;
    quint16 ignored = 0;
    std::vector<std::function<void()>> onKeyDown;
};

QString connectionFailure(const QString& displayName) {
    if (displayName.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("no X display (DISPLAY is not set)");
    const QString name = displayName.isEmpty() ? qEnvironmentVariable("DISPLAY") : displayName;
    return QStringLiteral("cannot connect to the X display %1").arg(name);
}

} // namespace

std::optional<quint32> x11KeysymForUsage(qint64 usageCode) {
    const qint64 page = usageCode >> 16;
    if (usageCode < 0 || (page != 0 && page != kKeyboardPage))
        return std::nullopt;
    const auto usage = static_cast<quint16>(usageCode & 0xFFFF);
    for (const UsageRun& run : kUsageRuns) {
        if (usage >= run.firstUsage && usage <= run.lastUsage)
            return run.firstKeysym + (usage - run.firstUsage);
    }
    for (const UsageKey& key : kUsageKeys) {
        if (key.usage == usage)
            return key.keysym;
    }
    return std::nullopt;
}

std::optional<quint8> x11KeycodeForKeysym(xcb_connection_t* connection, quint32 keysym) {
    return KeyboardMap(connection).keycodeFor(keysym);
}

std::optional<quint16> x11ModifierMask(const QList<KeyboardModifier>& modifiers) {
    quint16 mask = 0;
    for (const KeyboardModifier modifier : modifiers) {
        switch (modifier) {
        case KeyboardModifier::alt:
            mask |= XCB_MOD_MASK_1;
            break;
        case KeyboardModifier::capsLock:
            mask |= XCB_MOD_MASK_LOCK;
            break;
        case KeyboardModifier::control:
            mask |= XCB_MOD_MASK_CONTROL;
            break;
        case KeyboardModifier::meta:
            mask |= XCB_MOD_MASK_4;
            break;
        case KeyboardModifier::shift:
            mask |= XCB_MOD_MASK_SHIFT;
            break;
        case KeyboardModifier::fn:
            return std::nullopt;
        }
    }
    return mask;
}

// The connection and what is grabbed over it. The bindings are declared after the connection, so that
// their grabs are released while it is still open.
class X11HotKeyBackend::Session {
public:
    Session(Connection connection, xcb_window_t root)
        : m_connection(std::move(connection))
        , m_root(root)
        , m_notifier(xcb_get_file_descriptor(m_connection.get()), QSocketNotifier::Read) {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, &m_notifier, [this] { drain(); });
    }

    void add(const HotKeyRegistration& registration) {
        const std::optional<quint32> keysym = x11KeysymForUsage(registration.usageCode);
        if (!keysym)
            throw HotKeyUnavailableError("The key with usage code " + std::to_string(registration.usageCode) +
                                         " has no counterpart on X");
        const std::optional<quint16> mask = x11ModifierMask(registration.modifiers);
        if (!mask)
            throw HotKeyUnavailableError("The fn modifier cannot be part of a hotkey on X: it never reaches "
                                         "the X server");
        xcb_connection_t* connection = m_connection.get();
        const KeyboardMap keyboard(connection);
        const std::optional<xcb_keycode_t> keycode = keyboard.keycodeFor(*keysym);
        if (!keycode)
            throw HotKeyUnavailableError("The key with usage code " + std::to_string(registration.usageCode) +
                                         " is not on this keyboard");
        const Combination combination{*keycode, *mask};
        auto bound = m_bindings.find(combination);
        if (bound == m_bindings.end()) {
            // Caps Lock is ignored only where the combination does not ask for it.
            const auto ignored =
                static_cast<quint16>((numLockMask(connection, keyboard) | XCB_MOD_MASK_LOCK) & ~*mask);
            Binding binding;
            binding.grab = std::make_unique<KeyGrab>(connection, m_root, combination, ignored);
            binding.ignored = ignored;
            bound = m_bindings.emplace(combination, std::move(binding)).first;
        }
        bound->second.onKeyDown.push_back(registration.onKeyDown);
        drainLater();
    }

    // Lets go of every combination and waits until the server has done so, so that the keys are free for
    // other programs as soon as this returns.
    void clear() {
        m_bindings.clear();
        roundTrip();
        drainLater();
    }

    ~Session() {
        m_bindings.clear();
        roundTrip();
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    // A request with an answer: the server has carried out everything sent before it once it answers.
    void roundTrip() {
        xcb_connection_t* connection = m_connection.get();
        const Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    // Waiting for a request's answer can read events off the socket, which then no longer wakes the
    // notifier; they are taken from the connection's queue once the current call has returned.
    void drainLater() {
        QMetaObject::invokeMethod(
            &m_notifier, [this] { drain(); }, Qt::QueuedConnection);
    }

    void drain() {
        std::vector<std::function<void()>> fired;
        while (xcb_generic_event_t* next = xcb_poll_for_event(m_connection.get())) {
            const Reply<xcb_generic_event_t> event(next);
            const auto type = static_cast<quint8>(event->response_type & 0x7F);
            if (type == XCB_KEY_PRESS)
                pressed(*reinterpret_cast<const xcb_key_press_event_t*>(event.get()), fired);
            else if (type == XCB_KEY_RELEASE)
                released(*reinterpret_cast<const xcb_key_release_event_t*>(event.get()));
        }
        if (xcb_connection_has_error(m_connection.get()) && m_notifier.isEnabled()) {
            m_notifier.setEnabled(false);
            commonPrint().log(QStringLiteral("The connection to the X display was lost: global hotkeys no "
                                             "longer work until the next start"),
                              LogLevel::warning);
        }
        // Run after the queue is empty: a callback may change the bindings.
        for (const auto& onKeyDown : fired) {
            if (onKeyDown)
                onKeyDown();
        }
    }

    void pressed(const xcb_key_press_event_t& event, std::vector<std::function<void()>>& fired) {
        // A held key repeats as a release and a press with one time stamp; only the first press counts.
        const auto release = m_lastRelease.find(event.detail);
        if (release != m_lastRelease.end() && release->second == event.time)
            return;
        const auto modifiers = static_cast<quint16>(event.state & 0xFF);
        for (const auto& [combination, binding] : m_bindings) {
            if (combination.keycode == event.detail && (modifiers & ~binding.ignored) == combination.mask)
                fired.insert(fired.end(), binding.onKeyDown.begin(), binding.onKeyDown.end());
        }
    }

    void released(const xcb_key_release_event_t& event) { m_lastRelease[event.detail] = event.time; }

    Connection m_connection;
    xcb_window_t m_root;
    QSocketNotifier m_notifier;
    std::map<Combination, Binding> m_bindings;
    std::unordered_map<xcb_keycode_t, xcb_timestamp_t> m_lastRelease;
};

X11HotKeyBackend::X11HotKeyBackend(const QString& displayName) {
    const QByteArray name = displayName.toLocal8Bit();
    int screenNumber = 0;
    Connection connection(xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber));
    if (xcb_connection_has_error(connection.get())) {
        m_unavailableReason = connectionFailure(displayName);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int skip = 0; skip < screenNumber && screens.rem > 0; ++skip)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        m_unavailableReason = QStringLiteral("the X display has no screen %1").arg(screenNumber);
        return;
    }
    m_session = std::make_unique<Session>(std::move(connection), screens.data->root);
}

X11HotKeyBackend::~X11HotKeyBackend() = default;

bool X11HotKeyBackend::isAvailable() const {
    return m_session != nullptr;
}

QString X11HotKeyBackend::unavailableReason() const {
    return m_unavailableReason;
}

QCoro::Task<void> X11HotKeyBackend::unregisterAll() {
    if (m_session)
        m_session->clear();
    co_return;
}

QCoro::Task<void> X11HotKeyBackend::registerHotKey(const HotKeyRegistration& registration) {
    if (!m_session)
        throw HotKeyUnavailableError("Global hotkeys are unavailable: " + m_unavailableReason.toStdString());
    m_session->add(registration);
    co_return;
}

#endif

std::unique_ptr<HotKeyBackend> makeSystemHotKeyBackend() {
#ifdef VELYN_HAVE_XCB
    auto x11 = std::make_unique<X11HotKeyBackend>();
    if (x11->isAvailable())
        return x11;
    commonPrint().log(
        QStringLiteral("Global hotkeys are unavailable: %1; the bindings are kept but do not act")
            .arg(x11->unavailableReason()),
        LogLevel::warning);
#endif
    return std::make_unique<NoHotKeyBackend>();
}

} // namespace velyn
