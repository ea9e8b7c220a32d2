/*
 * Drives the pausing of window repaints with a hand-moved clock, first as a pure state machine and
 * then against real widgets. A pause request starts a delay, and the pause takes effect when the
 * clock passes the deadline; resuming cancels a waiting request or ends a running pause. The
 * widget tests check that a paused target stops painting, that losing the target does no harm to
 * the state, and that the main window sends the right requests.
 */
#include "widgets/motion/render.h"

#include "common/throttle.h"
#include "desktop/log_capture.h"
#include "desktop_ui/main_window.h"
#include "widgets/ui_clock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QPaintEvent>

#include <functional>
#include <vector>

using namespace std::chrono_literals;
using velyn::ManualUiClock;
using velyn::Render;

namespace {

// Counts paint events without drawing, so a test can tell how many repaints reached the widget.
class PaintCounter final : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// One row of a scenario: the action runs first, and both flags are the state expected right after
// it. They are independent, since a pause can be pending while already paused.
struct Step {
    const char* what;
    std::function<void(Render&, ManualUiClock&)> act;
    bool paused;
    bool pending;
};

const auto pause = [](Render& render, ManualUiClock&) { render.pause(); };
const auto resume = [](Render& render, ManualUiClock&) { render.resume(); };
const auto active = [](Render& render, ManualUiClock&) { render.active(); };
// Captures the duration by value, so the returned step can run long after the table was built.
auto wait(std::chrono::milliseconds by) {
    return [by](Render&, ManualUiClock& clock) { clock.advance(by); };
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    // The whole sequence of pauses and resumes that took effect. A request that was cancelled or
    // changed nothing leaves no entry.
    QStringList logged;
};

TEST(Render, StateTable) {
    // The waits in each case add up to the five-second deadline. In the second case 3 s and 1999
    // ms give 4999 ms, still running, and 1 ms more pauses; had the repeated request restarted the
    // delay, the pause would come only at 8 s.
    const Case cases[] = {
        {"hidden and shown again within the delay: no pause",
         {{"hide", pause, false, true},
          {"3 s", wait(3s), false, true},
          {"show", resume, false, false},
          {"10 s", wait(10s), false, false}},
         {}},
        {"a second request keeps the first deadline",
         {{"pause", pause, false, true},
          {"3 s", wait(3s), false, true},
          {"pause again", pause, false, true},
          {"to 1 ms before the first deadline", wait(1999ms), false, true},
          {"the first deadline", wait(1ms), true, false}},
         {QStringLiteral("pause")}},
        {"resume while running only cancels",
         {{"pause", pause, false, true}, {"resume", resume, false, false}},
         {}},
        {"active while paused restarts now and pauses again later",
         {{"pause", pause, false, true},
          {"5 s", wait(5s), true, false},
          {"active", active, false, true},
          {"to 1 ms before", wait(4999ms), false, true},
          {"5 s after active", wait(1ms), true, false}},
         {QStringLiteral("pause"), QStringLiteral("resume"), QStringLiteral("pause")}},
        {"a pause asked for while paused changes nothing when it fires",
         {{"pause", pause, false, true},
          {"5 s", wait(5s), true, false},
          {"pause again", pause, true, true},
          {"5 s", wait(5s), true, false}},
         {QStringLiteral("pause")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own clock and Render, so no deadline carries over. The clock is
        // declared first and therefore outlives the Render.
        ManualUiClock clock;
        velyn::test::QtMessageCapture log;
        Render render;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            step.act(render, clock);
            EXPECT_EQ(render.isPaused(), step.paused);
            EXPECT_EQ(render.isPausePending(), step.pending);
        }
        QStringList logged;
        for (const QString& line : log.lines()) {
            // Other messages may be captured too, so lines are picked by their ending and cut down
            // to the last word, which is compared in order.
            if (line.endsWith(QLatin1String("pause")) || line.endsWith(QLatin1String("resume")))
                logged << line.section(QLatin1Char(' '), -1);
        }
        EXPECT_EQ(logged, c.logged);
    }
}

TEST(Render, PausedTargetIsNotPaintedAndCatchesUpWithOneRepaintOnResume) {
    ManualUiClock clock;
    Render render;
    PaintCounter window;
    window.resize(200, 100);
    render.setTarget(&window);
    window.show();
    // The first paint has to be over before the counting starts, or it would be mistaken for a
    // repaint during the pause.
    QApplication::processEvents();

    render.pause();
    clock.advance(Render::pauseDelay);
    ASSERT_TRUE(render.isPaused());
    EXPECT_FALSE(window.updatesEnabled());
    const int before = window.paints;
    window.update(); // a state change while paused
    QApplication::processEvents();
    EXPECT_EQ(window.paints, before);

    render.resume();
    EXPECT_TRUE(window.updatesEnabled());
    QApplication::processEvents();
    // Exactly one more paint: none would leave the change made during the pause invisible.
    EXPECT_EQ(window.paints, before + 1);
}

TEST(Render, TargetGoneBeforeThePauseIsLeftAlone) {
    ManualUiClock clock;
    Render render;
    auto window = std::make_unique<QWidget>();
    render.setTarget(window.get());
    render.pause();
    // The widget dies while the pause is still pending, so the deadline fires with no target left.
    // The state must still go to paused and back.
    window.reset();
    clock.advance(Render::pauseDelay);
    EXPECT_TRUE(render.isPaused());
    render.resume();
    EXPECT_FALSE(render.isPaused());
}

// The main window drives the program's Render: hiding asks for a pause, showing and the pointer coming
// over the window resume.
TEST(Render, MainWindowPausesWhenHiddenAndResumesWhenSeen) {
    ManualUiClock clock;
    Render& render = velyn::render();
    // This Render is shared by the whole program, so an earlier user may have left it paused or
    // pending; resuming gives a known start.
    render.resume();
    velyn::MainWindow window;
    window.resize(200, 100);
    window.show();
    QApplication::processEvents();

    window.hide();
    EXPECT_TRUE(render.isPausePending());
    clock.advance(Render::pauseDelay);
    EXPECT_TRUE(render.isPaused());
    EXPECT_FALSE(window.updatesEnabled());

    window.show();
    EXPECT_FALSE(render.isPaused());
    EXPECT_TRUE(window.updatesEnabled());

    window.hide();
    clock.advance(Render::pauseDelay);
    ASSERT_TRUE(render.isPaused());
    // The window stays hidden here, so the resume can come only from the enter event and not from
    // a show.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&window, &enter);
    EXPECT_FALSE(render.isPaused());
}

} // namespace
