/*
 * Checks a real main window and window manager, with Qt's own window calls as input and a
 * recording controller as output. The fixture adds a login item kept in memory behind a method
 * channel, so an auto-launch change passes through the debouncer and the messenger to a handler
 * that counts questions and switches. Closing has two paths, told apart by qualified calls:
 * QMainWindow::close is a request that can be refused, while MainWindow::close is the program's
 * own and goes through.
 */
#include "common/throttle.h"
#include "desktop/auto_launch.h"
#include "desktop/window_manager.h"
#include "desktop_ui/close_shortcut.h"
#include "desktop_ui/main_window.h"

#include "qt_print.h"
#include "support/async.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace std::chrono_literals;
using velyn::ChannelMessenger;
using velyn::MethodCall;
using velyn::MethodChannel;
using velyn::MethodResult;
using velyn::test::await;
using velyn::test::spinUntil;

namespace {

// Sizes are kept apart from the call log, so a resize adds no text entry to it.
class FakeWindowController final : public velyn::WindowController {
public:
    QCoro::Task<void> handleBackOrExit() override {
        calls << QStringLiteral("backOrExit");
        co_return;
    }
    QCoro::Task<void> handleExit() override {
        calls << QStringLiteral("exit");
        co_return;
    }
    void savePreferencesDebounce() override { calls << QStringLiteral("save"); }
    void updateWindowSize(QSize size) override { sizes << size; }

    QStringList calls;
    QList<QSize> sizes;
};

// Members are built in declaration order: the messenger comes before what is handed it, and the
// manager comes last. The handler captures this, so a fixture must stay where it was built.
struct WindowFixture {
    WindowFixture() {
        loginItems.setMethodCallHandler([this](const MethodCall& call) -> QCoro::Task<MethodResult> {
            // Plays the system's side. This one method is the question; any other call is taken as
            // a switch and must carry a boolean setEnabledValue.
            if (call.method == QLatin1String("launchAtStartupIsEnabled")) {
                ++queries;
                co_return MethodResult::success(loginItem);
            }
            loginItem = call.arguments.at("setEnabledValue").get<bool>();
            ++switches;
            co_return MethodResult::success();
        });
    }

    ChannelMessenger messenger;
    MethodChannel loginItems{QStringLiteral("launch_at_startup"), messenger};
    bool loginItem = false;
    int queries = 0;
    int switches = 0;
    velyn::AutoLaunch autoLaunch{messenger};
    velyn::WindowExtManager windowExt{messenger};
    velyn::Debouncer debouncer;
    velyn::MainWindow window;
    FakeWindowController controller;
    QStringList render;
    velyn::WindowManager manager{window,
                                 controller,
                                 autoLaunch,
                                 windowExt,
                                 debouncer,
                                 {[this] { render << QStringLiteral("pause"); }, [this] { render << QStringLiteral("resume"); }},
                                 30ms};
};

} // namespace

TEST(MainWindow, SetUpAppliesSizeRulesAndInterceptsClosing) {
    velyn::MainWindow window;
    velyn::Window program(window, {QString(), 1s, {}, [](int) {}});
    await(program.init(14, QSize(0, 0)));
    window.QMainWindow::show();
    // The stored size of 0 by 0 is not used, so the default applies. The later request for 100 by
    // 100 is raised to the minimum of 380 by 400.
    EXPECT_EQ(window.size(), QSize(680, 580));
    window.resize(100, 100);
    EXPECT_EQ(window.size(), QSize(380, 400));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);

    EXPECT_FALSE(window.QMainWindow::close()); // the close button only asks
    EXPECT_TRUE(window.isVisible());
    window.close(); // the program's own close really closes
    EXPECT_FALSE(window.isVisible());
}

TEST(WindowManager, WindowEventsReachTheController) {
    WindowFixture f;
    // With closing prevented, a close request becomes a call to handleBackOrExit and the window
    // stays visible.
    f.window.setPreventClose(true);
    f.window.show();

    f.window.QMainWindow::close();
    ASSERT_TRUE(spinUntil([&] { return f.controller.calls.contains(QStringLiteral("backOrExit")); }, 1s));
    EXPECT_TRUE(f.window.isVisible());

    f.window.resize(900, 700);
    ASSERT_FALSE(f.controller.sizes.isEmpty());
    EXPECT_EQ(f.controller.sizes.last(), QSize(900, 700));
    // Sizes may have been reported before the resize too, so the move is judged by the count
    // before and after it.
    const auto resizes = f.controller.sizes.size();
    f.window.move(50, 60);
    EXPECT_EQ(f.controller.sizes.size(), resizes); // moving stores nothing

    // Showing the window may already have logged an entry; once cleared, the list holds only what
    // minimising adds.
    f.render.clear();
    f.window.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(f.controller.calls.contains(QStringLiteral("save")));
    EXPECT_EQ(f.render, QStringList{QStringLiteral("pause")});
    f.window.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(f.render.last(), QStringLiteral("resume"));
}

TEST(WindowManager, QuitRequestRunsTheExitSequence) {
    WindowFixture f;
    // Shares the messenger and the channel name with the program's side, so this call arrives
    // there as a message from the system would.
    MethodChannel runner(QStringLiteral("window_ext"), f.messenger);
    await(runner.invokeMethod(QStringLiteral("shouldTerminate")));
    EXPECT_TRUE(spinUntil([&] { return f.controller.calls.contains(QStringLiteral("exit")); }, 1s));
}

TEST(WindowManager, LaunchAtLoginFollowsTheLastOfQuickChanges) {
    WindowFixture f;
    // A change asks for the system's state, and a switch asks once more before and once after it. The
    // runner answers each question at once and in order, so once a question of ours is answered, every step
    // the change had before it has run.
    const auto settled = [&f](int questions) {
        if (!spinUntil([&] { return f.queries >= questions; }, 10s))
            return false;
        // This is a question as well and raises the count by one: the change's 3 become the 4
        // checked below.
        return await(f.autoLaunch.isEnable()) == f.loginItem;
    };

    f.manager.onAutoLaunchChanged(true);
    f.manager.onAutoLaunchChanged(false);
    f.manager.onAutoLaunchChanged(true);
    // The end of the pause, brought forward: the last change alone runs, and nothing else is left pending.
    ASSERT_TRUE(f.debouncer.flush(velyn::FunctionTag::autoLaunch));
    ASSERT_TRUE(settled(3));
    EXPECT_EQ(f.queries, 4) << "the change asked more than a switch does";
    EXPECT_TRUE(f.loginItem);
    EXPECT_EQ(f.switches, 1);
    // flush tells whether a call was waiting, so false means that the switch left none behind.
    EXPECT_FALSE(f.debouncer.flush(velyn::FunctionTag::autoLaunch));

    f.manager.onAutoLaunchChanged(false);
    f.manager.onAutoLaunchChanged(true); // back to what the system has: nothing to change
    ASSERT_TRUE(f.debouncer.flush(velyn::FunctionTag::autoLaunch));
    // The count stood at 4, and a change that matches the system asks once, giving 5; the question
    // in settled makes it 6. A switch would have asked twice more.
    ASSERT_TRUE(settled(5));
    EXPECT_EQ(f.queries, 6) << "the change asked again, as a switch does";
    EXPECT_EQ(f.switches, 1);
    EXPECT_FALSE(f.debouncer.flush(velyn::FunctionTag::autoLaunch));
}

TEST(CloseShortcut, CommandWClosesOtherCombinationsDoNothing) {
    velyn::MainWindow window;
    int closes = 0;
    new velyn::CloseShortcut(&window, [&] { ++closes; });
    window.show();
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier); // Command+W on macOS
    EXPECT_EQ(closes, 1);
    QTest::keyClick(&window, Qt::Key_W, Qt::MetaModifier); // the Control key on macOS
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    // Still one: Meta in place of Control, an added Shift and another letter each fail to match.
    EXPECT_EQ(closes, 1);
}
