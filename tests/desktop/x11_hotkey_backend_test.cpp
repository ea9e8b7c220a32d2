/*
 * Tests global hotkeys without a display, as plain mapping tables, and against a private Xvfb
 * server. In the server tests separate backends compete for the same combination, and a second
 * client types chords so that key presses travel through the server to the callbacks. What the
 * machine lacks is left out: the X11 tests are compiled only with XCB, and the server tests skip
 * themselves when Xvfb is not found or does not start.
 */
#include "desktop/x11_hotkey_backend.h"

#include "support/async.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>

#ifdef VELYN_HAVE_XCB
#include <X11/keysym.h>
#include <xcb/xcb.h>
#ifdef VELYN_HAVE_XCB_XTEST
#include <xcb/xtest.h>
#endif
#endif

using velyn::HotKeyRegistration;
using velyn::HotKeyUnavailableError;
using velyn::KeyboardModifier;
using velyn::test::await;
using namespace std::chrono_literals;

namespace {

// Puts an environment variable back as it was when the test ends.
class ScopedUnsetEnv {
public:
    // The initialisers run before the body, so the old value is saved before the variable is
    // removed. Only the pointer to the name is kept, so the name must outlive the object; the
    // tests pass a literal.
    explicit ScopedUnsetEnv(const char* name)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_value(qgetenv(name)) {
        qunsetenv(name);
    }
    ~ScopedUnsetEnv() {
        // qgetenv gives an empty array for an unset variable and for an empty one alike. The flag
        // tells them apart, so a variable that did not exist is not created.
        if (m_had)
            qputenv(m_name, m_value);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_value;
};

// The identifier is the same each time; bindings differ by key, modifiers and callback.
HotKeyRegistration registration(int usageCode, QList<KeyboardModifier> modifiers,
                                std::function<void()> onKeyDown) {
    HotKeyRegistration r;
    r.identifier = QStringLiteral("test");
    r.usageCode = usageCode;
    r.modifiers = std::move(modifiers);
    r.onKeyDown = std::move(onKeyDown);
    return r;
}

TEST(SystemHotKeyBackend, WithoutADisplayAcceptsBindingsThatNeverFire) {
    const ScopedUnsetEnv display("DISPLAY");
    // The factory's backend accepts the binding here, while an X11HotKeyBackend without a display
    // throws, as a later test shows.
    const std::unique_ptr<velyn::HotKeyBackend> backend = velyn::makeSystemHotKeyBackend();
    EXPECT_NO_THROW(await(backend->registerHotKey(registration(0x04, {KeyboardModifier::control}, {}))));
    EXPECT_NO_THROW(await(backend->unregisterAll()));
}

} // namespace

#ifdef VELYN_HAVE_XCB

namespace {

TEST(X11KeyMapping, UsageCodesBecomeTheKeysOfAUsLayout) {
    // A code may come bare or with 7 in its upper 16 bits: 0x04 and 0x0007'0004 both give a, while
    // 0x000C there gives nothing. Digits run from 1 at 0x1E to 9 at 0x26, and 0 follows at 0x27
    // instead of leading. The function keys form two separate runs of twelve, from 0x3A to 0x45
    // and from 0x68 to 0x73.
    const struct {
        qint64 usage;
        std::optional<quint32> keysym;
    } cases[] = {
        {0x04, XK_a},
        {0x1D, XK_z},
        {0x0007'0004, XK_a},
        {0x1E, XK_1},
        {0x26, XK_9},
        {0x27, XK_0},
        {0x28, XK_Return},
        {0x2C, XK_space},
        {0x2D, XK_minus},
        {0x38, XK_slash},
        {0x3A, XK_F1},
        {0x45, XK_F12},
        {0x68, XK_F13},
        {0x73, XK_F24},
        {0x4F, XK_Right},
        {0x52, XK_Up},
        {0x59, XK_KP_1},
        {0x61, XK_KP_9},
        {0x62, XK_KP_0},
        {0xE3, XK_Super_L},
        {0x00, std::nullopt},
        {0x03, std::nullopt},
        {0x66, std::nullopt},
        {0x000C'00E9, std::nullopt},
        {0x0007'FFFF, std::nullopt},
        {-4, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(velyn::x11KeysymForUsage(c.usage), c.keysym) << "usage " << std::hex << c.usage;
}

TEST(X11KeyMapping, ModifiersBecomeTheXModifierBits) {
    // An empty list is valid and gives the mask 0, so failure needs nullopt. One modifier without
    // an X bit, such as fn, voids the whole set even when control is beside it.
    const struct {
        QList<KeyboardModifier> modifiers;
        std::optional<quint16> mask;
    } cases[] = {
        {{}, 0},
        {{KeyboardModifier::shift, KeyboardModifier::control}, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL},
        {{KeyboardModifier::alt}, XCB_MOD_MASK_1},
        {{KeyboardModifier::meta}, XCB_MOD_MASK_4},
        {{KeyboardModifier::capsLock}, XCB_MOD_MASK_LOCK},
        {{KeyboardModifier::control, KeyboardModifier::fn}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(velyn::x11ModifierMask(c.modifiers), c.mask);
}

TEST(X11HotKeyBackend, WithoutADisplayRefusesRegistrationsWithTheReason) {
    // Unset for both cases, so that the empty display name cannot lead to a display of the machine
    // running the test.
    const ScopedUnsetEnv display("DISPLAY");
    const struct {
        QString displayName;
        QString reason;
    } cases[] = {
        {QString(), QStringLiteral("no X display (DISPLAY is not set)")},
        {QStringLiteral(":65000"), QStringLiteral("cannot connect to the X display :65000")},
    };
    for (const auto& c : cases) {
        // A failed connection does not throw here. It is kept as the reason, and a registration
        // then throws with that reason in its message.
        velyn::X11HotKeyBackend backend(c.displayName);
        EXPECT_FALSE(backend.isAvailable());
        EXPECT_EQ(backend.unavailableReason(), c.reason);
        EXPECT_NO_THROW(await(backend.unregisterAll()));
        // Written out because the message is compared as well; ADD_FAILURE covers a registration
        // that does not throw.
        try {
            await(backend.registerHotKey(registration(0x04, {KeyboardModifier::control}, {})));
            ADD_FAILURE() << "registered without a display";
        } catch (const HotKeyUnavailableError& error) {
            EXPECT_EQ(QString::fromStdString(error.what()), "Global hotkeys are unavailable: " + c.reason);
        }
    }
}

// An X server of the test's own on a display number it picks itself; stopped with the object.
class XvfbServer {
public:
    // Each early return leaves the display name empty, which is how a caller learns that there is
    // no server.
    XvfbServer() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty())
            return;
        m_process.setProgram(program);
        // With -displayfd 1 the server picks a free display number and writes it to standard
        // output, ended by a newline, once it can take connections.
        m_process.setArguments({"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return;
        QByteArray number;
        // The number can arrive in pieces, so reading goes on to the newline; otherwise the 1 of
        // 12 could pass for the whole. A timeout or the end of the process also ends the loop.
        while (!number.contains('\n') && m_process.waitForReadyRead(10000))
            number += m_process.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return;
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~XvfbServer() {
        // terminate only asks the process to stop, so up to five seconds are allowed for it to
        // end.
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    // Empty when no server could be started.
    const QString& display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

#ifdef VELYN_HAVE_XCB_XTEST

// A second client that types on the server's keyboard through the X test extension.
class Typist {
public:
    explicit Typist(const QString& display)
        : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {
        // The server is started with screen 0 alone, so the first root window is the one to type
        // on.
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~Typist() { xcb_disconnect(m_connection); }

    // Presses the keys in order and lets them go in reverse order.
    void chord(const QList<quint32>& keysyms) {
        // All keycodes are looked up before the first press, so a keysym without a key throws
        // while no key is held down.
        QList<quint8> keycodes;
        for (const quint32 keysym : keysyms)
            keycodes << velyn::x11KeycodeForKeysym(m_connection, keysym).value();
        for (const quint8 keycode : keycodes)
            send(XCB_KEY_PRESS, keycode);
        for (auto keycode = keycodes.crbegin(); keycode != keycodes.crend(); ++keycode)
            send(XCB_KEY_RELEASE, *keycode);
        sync();
    }

private:
    void send(quint8 type, quint8 keycode) {
        xcb_test_fake_input(m_connection, type, keycode, XCB_CURRENT_TIME, m_root, 0, 0, 0);
    }
    // A round trip: the server has taken every fake press once it answers.
    void sync() {
        // Waiting for the reply also sends the requests that xcb has queued. The focus itself is
        // not used; the reply belongs to the caller and must be freed.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};

#endif

class X11HotKeyBackendOnAServer : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so a body can rely on a display name that
    // is not empty.
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "no Xvfb on this machine";
        m_server = std::make_unique<XvfbServer>();
        if (m_server->display().isEmpty())
            GTEST_SKIP() << "Xvfb did not start";
    }

    const QString& display() const { return m_server->display(); }

private:
    std::unique_ptr<XvfbServer> m_server;
};

// Control+Alt+K: usage 0x0E is K.
constexpr int kKeyK = 0x0E;
const QList<KeyboardModifier> kControlAlt{KeyboardModifier::control, KeyboardModifier::alt};

// Two backends in one process stand for two programs: an X server refuses a key grab that another
// client already holds.
TEST_F(X11HotKeyBackendOnAServer, AHeldCombinationBelongsToOneProgramUntilItLetsGo) {
    auto holder = std::make_unique<velyn::X11HotKeyBackend>(display());
    ASSERT_TRUE(holder->isAvailable()) << holder->unavailableReason().toStdString();
    await(holder->registerHotKey(registration(kKeyK, kControlAlt, {})));
    // The same combination in this process is shared, not refused.
    EXPECT_NO_THROW(await(holder->registerHotKey(registration(kKeyK, kControlAlt, {}))));

    velyn::X11HotKeyBackend other(display());
    EXPECT_THROW(await(other.registerHotKey(registration(kKeyK, kControlAlt, {}))), HotKeyUnavailableError);
    // The other combination of the same key is free.
    EXPECT_NO_THROW(await(other.registerHotKey(registration(kKeyK, {KeyboardModifier::meta}, {}))));

    await(holder->unregisterAll());
    EXPECT_NO_THROW(await(other.registerHotKey(registration(kKeyK, kControlAlt, {}))));
    // Given back so that the holder can take the combination once more for the destruction case.
    await(other.unregisterAll());

    await(holder->registerHotKey(registration(kKeyK, kControlAlt, {})));
    holder.reset(); // destruction lets go as well
    EXPECT_NO_THROW(await(other.registerHotKey(registration(kKeyK, kControlAlt, {}))));
}

TEST_F(X11HotKeyBackendOnAServer, RefusesWhatTheDisplayCannotDeliver) {
    velyn::X11HotKeyBackend backend(display());
    // Code 0x03 has no keysym and fn has no modifier bit. Both must surface as an exception, not
    // as a binding that silently never fires.
    EXPECT_THROW(await(backend.registerHotKey(registration(0x03, kControlAlt, {}))), HotKeyUnavailableError);
    EXPECT_THROW(await(backend.registerHotKey(registration(kKeyK, {KeyboardModifier::fn}, {}))),
                 HotKeyUnavailableError);
}

TEST_F(X11HotKeyBackendOnAServer, PressesReachTheCallbackWhateverTheLockKeys) {
#ifndef VELYN_HAVE_XCB_XTEST
    GTEST_SKIP() << "built without the X test extension's client library";
#else
    velyn::X11HotKeyBackend backend(display());
    int presses = 0;
    int others = 0;
    await(backend.registerHotKey(registration(kKeyK, kControlAlt, [&] { ++presses; })));
    // Counting from a at 0x04, 0x0F is l. This second binding is a marker: its arrival shows that
    // earlier events have been handled.
    await(backend.registerHotKey(registration(0x0F, {KeyboardModifier::meta}, [&] { ++others; })));
    Typist typist(display());

    typist.chord({XK_Control_L, XK_Alt_L, XK_k});
    EXPECT_TRUE(velyn::test::spinUntil([&] { return presses == 1; }, 10s));

    // A press in the same millisecond as the key's last release would count as auto-repeat.
    velyn::test::spin(20ms);
    // X treats Num Lock as a modifier, so a grab for exactly Control and Alt would not match while
    // it is on. The press must arrive all the same.
    typist.chord({XK_Num_Lock}); // Num Lock on
    typist.chord({XK_Control_L, XK_Alt_L, XK_k});
    EXPECT_TRUE(velyn::test::spinUntil([&] { return presses == 2; }, 10s));
    typist.chord({XK_Num_Lock}); // and off again
    velyn::test::spin(20ms);

    // The server hands this connection its events in order: once the other grabbed combination, pressed
    // after a chord, has arrived, that chord would have arrived before it.
    typist.chord({XK_Control_L, XK_k}); // not the combination: not grabbed
    typist.chord({XK_Super_L, XK_l});
    ASSERT_TRUE(velyn::test::spinUntil([&] { return others == 1; }, 10s));
    EXPECT_EQ(presses, 2);

    await(backend.unregisterAll());
    // unregisterAll dropped the marker too, so it is registered again. Control+Alt+K is not, and
    // its count must stay at 2 while the marker goes from 1 to 2.
    await(backend.registerHotKey(registration(0x0F, {KeyboardModifier::meta}, [&] { ++others; })));
    typist.chord({XK_Control_L, XK_Alt_L, XK_k});
    typist.chord({XK_Super_L, XK_l});
    ASSERT_TRUE(velyn::test::spinUntil([&] { return others == 2; }, 10s));
    EXPECT_EQ(presses, 2);
#endif
}

} // namespace

#endif
