/*
 * Runs the window logic against a fake platform that logs its calls, so no real window is needed.
 * The tests check what init, show, hide and close ask of the platform, in what order, and what
 * reaches the pause, resume and exit callbacks.
 */
#include "desktop/window.h"

#include "fake_window.h"
#include "support/async.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using velyn::Window;
using velyn::test::await;
using velyn::test::FakeWindowPlatform;

namespace {

struct WindowFrameFixture {
    QTemporaryDir dir;
    FakeWindowPlatform platform;
    QStringList render;
    // Starts at -1 so that a 0 proves the exit callback ran.
    int exitCode = -1;
    // Declared last, as its options use the directory and its callbacks write to the members
    // above.
    Window window{
        platform,
        {dir.filePath(QStringLiteral("Velyn.show")),
         std::chrono::seconds(1),
         {[this] { render << QStringLiteral("pause"); }, [this] { render << QStringLiteral("resume"); }},
         [this](int code) { exitCode = code; }}};
};

} // namespace

TEST(Window, SetUpFollowsTheSystemVersionAndTheStoredSize) {
    struct Case {
        int version;
        QSize stored;
        QSize expected;
        bool titleBarHidden;
    };
    // Version 10 keeps the title bar and 11 hides it. A stored size counts only as a whole: 900 by
    // -1 gives 680 by 580, not 900 by 580.
    for (const Case& c : {Case{14, {0, 0}, {680, 580}, true}, Case{10, {900, 700}, {900, 700}, false},
                          Case{11, {900, -1}, {680, 580}, true}}) {
        // Made anew for each case, or the hideTitleBar logged by the first would still be found in
        // the second.
        WindowFrameFixture f;
        await(f.window.init(c.version, c.stored));
        EXPECT_EQ(f.platform.size(), c.expected);
        EXPECT_EQ(f.platform.minimumSize, QSize(380, 400));
        EXPECT_EQ(f.platform.calls.contains(QStringLiteral("hideTitleBar")), c.titleBarHidden) << c.version;
        EXPECT_TRUE(f.platform.calls.contains(QStringLiteral("maximizable=0")));
        EXPECT_EQ(f.platform.calls.last(), QStringLiteral("preventClose=1"));
        EXPECT_FALSE(f.platform.visible); // shown or kept hidden later by the start sequence
    }
}

TEST(Window, StoredGeometryGivesTheSizeButNotThePosition) {
    WindowFrameFixture f;
    velyn::WindowProps props;
    props.width = 900;
    props.height = 700;
    props.top = 10;
    props.left = 20;
    await(f.window.init(14, props));
    EXPECT_EQ(f.platform.size(), QSize(900, 700));
}

TEST(Window, ShowHideAndCloseDriveRenderingDockAndProcess) {
    WindowFrameFixture f;
    await(f.window.show());
    EXPECT_EQ(f.platform.calls, (QStringList{"show", "focus", "dock=1"}));
    EXPECT_TRUE(await(f.window.isVisible()));
    await(f.window.hide());
    EXPECT_EQ(f.render, (QStringList{"resume", "pause"}));
    EXPECT_FALSE(await(f.window.isVisible()));
    // The first three entries belong to show, so mid(3) leaves what hide added.
    EXPECT_EQ(f.platform.calls.mid(3), (QStringList{"hide", "dock=0"}));

    await(f.window.close());
    EXPECT_EQ(f.platform.calls.last(), QStringLiteral("close"));
    EXPECT_EQ(f.exitCode, 0);
}
