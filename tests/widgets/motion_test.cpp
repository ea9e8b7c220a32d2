/*
 * Checks the motion toolkit from the bottom up: easing curves, the controllers that turn time into
 * progress, the looks that turn progress into opacity, shift, scale and turns, and the widgets
 * that play them. Tests that need time use the fixture's manual clock, which they advance by hand,
 * so values can be compared at an exact millisecond. Widgets are put in the fixture's layout and
 * shown before time moves. While a transition runs, an overlay paints pictures and the real child
 * stays hidden; the overlay is deleted later, so some tests flush deferred deletions themselves.
 */
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/curves.h"
#include "widgets/motion/decoration_ticker.h"
#include "widgets/motion/entrance.h"
#include "widgets/motion/expand_icon.h"
#include "widgets/motion/proxy_decorator.h"
#include "widgets/motion/render.h"
#include "widgets/motion/switcher_box.h"
#include "widgets/ui_clock.h"

#include "support/motion_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <vector>

using namespace std::chrono_literals;
using namespace velyn::motion;
using velyn::ManualUiClock;

namespace {

// A block of one flat colour, so that pictures of it can be told from the background.
QWidget* block(QColor colour, QSize size = {100, 40}) {
    // Returned without a parent, so the caller must hand it to an owner.
    auto* widget = new QWidget;
    widget->setFixedSize(size);
    // Without this a plain child widget does not paint its palette's window colour, and the block
    // would not show.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    return widget;
}

// The block is never shown: grab() renders it off screen, and the temporary pointer deletes it
// once the picture is taken.
QPixmap picture(QColor colour) {
    return std::unique_ptr<QWidget>(block(colour))->grab();
}

class MotionTest : public velyn::test::MotionHostTest {};

// ---- Curves -----------------------------------------------------------------------------------------------

TEST(MotionCurves, ControlPointsAreTheDesigns) {
    struct Case {
        CubicCurve curve;
        QPointF first, second;
    };
    const Case cases[] = {
        {curves::easeOut, {0.0, 0.0}, {0.58, 1.0}},
        {curves::easeOutCubic, {0.215, 0.61}, {0.355, 1.0}},
        {curves::easeInOut, {0.42, 0.0}, {0.58, 1.0}},
        {curves::fastOutSlowIn, {0.4, 0.0}, {0.2, 1.0}},
        {curves::linearOutSlowIn, {0.0, 0.0}, {0.2, 1.0}},
        {curves::easeOutBack, {0.175, 0.885}, {0.32, 1.275}},
        {curves::easeInBack, {0.6, -0.28}, {0.735, 0.045}},
        {curves::ease, {0.25, 0.1}, {0.25, 1.0}},
        {curves::standardDecelerate, {0.0, 0.0}, {0.0, 1.0}},
    };
    // Keeps the table complete: a curve added to the set without a row here fails on the count.
    ASSERT_EQ(std::size(cases), curves::all.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve.name);
        EXPECT_EQ(c.curve.first, c.first);
        EXPECT_EQ(c.curve.second, c.second);
        // The easing Qt builds runs through the same points and ends where it should.
        const QEasingCurve easing = c.curve.easing();
        // One cubic segment is listed as three points, the two control points and the end point;
        // the start at (0, 0) is implied.
        ASSERT_EQ(easing.toCubicSpline().size(), 3);
        EXPECT_EQ(easing.toCubicSpline().at(0), c.first);
        EXPECT_EQ(easing.toCubicSpline().at(1), c.second);
        EXPECT_DOUBLE_EQ(c.curve.at(0.0), 0.0);
        EXPECT_NEAR(c.curve.at(1.0), 1.0, 1e-9);
    }
    // Known values: the symmetric ease-in-out is one half at one half; the back curves overshoot.
    EXPECT_NEAR(curves::easeInOut.at(0.5), 0.5, 1e-6);
    // The argument is the curve's x, not its inner parameter. Solving x = 0.25 gives a parameter
    // near 0.225, and 3s² - 2s³ is then about 0.129; using 0.25 as the parameter would give 0.156.
    EXPECT_NEAR(curves::easeInOut.at(0.25), 0.1292, 1e-3);
    // A control point above 1 or below 0 carries the curve out of the unit range, so users of
    // these two must accept such values.
    EXPECT_GT(curves::easeOutBack.at(0.6), 1.0);
    EXPECT_LT(curves::easeInBack.at(0.2), 0.0);
}

// Curves of single widgets are kept too, each as its own: asked in turn, each gives its own easing's values.
TEST(MotionCurves, CurvesOutsideTheToolkitsSetEachGiveTheirOwnValues) {
    constexpr CubicCurve ring{"ring", {0.33, 1.0}, {0.68, 1.0}};
    constexpr CubicCurve slow{"slow", {0.9, 0.0}, {1.0, 0.1}};
    // The second round asks for each curve again after the other has been used, so values kept for
    // one and handed out for the other would show.
    for (int round = 0; round < 2; ++round) {
        for (const CubicCurve& curve : {ring, slow}) {
            SCOPED_TRACE(curve.name);
            for (const qreal t : {0.0, 0.25, 0.5, 0.9, 1.0})
                EXPECT_DOUBLE_EQ(curve.at(t), curve.easing().valueForProgress(t)) << t;
        }
    }
    // The two curves lie far apart here, so a mix-up could not pass within rounding.
    EXPECT_GT(ring.at(0.3), slow.at(0.3) + 0.5);
}

TEST(MotionCurves, IntervalClampsAndScales) {
    // Progress within a part of the whole: 0.15 in the span 0 to 0.3 gives 0.15 / 0.3 = 0.5.
    // Before the span it is 0, after it 1.
    EXPECT_DOUBLE_EQ(interval(0.0, 0.3, -0.1), 0.0);
    EXPECT_DOUBLE_EQ(interval(0.0, 0.3, 0.15), 0.5);
    EXPECT_DOUBLE_EQ(interval(0.0, 0.3, 0.3), 1.0);
    EXPECT_DOUBLE_EQ(interval(0.0, 0.3, 0.9), 1.0);
}

// ---- Animation clock --------------------------------------------------------------------------------------

TEST_F(MotionTest, ControllerRunsOnTheManualClockAndReversesFromWhereItIs) {
    AnimationController controller(200ms);
    controller.forward();
    clock.advance(100ms);
    EXPECT_NEAR(controller.value(), 0.5, 1e-9);
    // The count is static and covers controllers in general, so one left running by an earlier
    // test would show here too.
    EXPECT_EQ(AnimationController::runningCount(), 1);
    // Halfway back takes half the duration.
    controller.reverse();
    clock.advance(50ms);
    EXPECT_NEAR(controller.value(), 0.25, 1e-9);
    clock.advance(50ms);
    EXPECT_DOUBLE_EQ(controller.value(), 0.0);
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_EQ(AnimationController::runningCount(), 0);
}

TEST_F(MotionTest, WithMotionOffOrPaintingPausedAnimationsJumpToTheirEnd) {
    AnimationController controller(200ms);
    int completed = 0;
    QObject::connect(&controller, &AnimationController::completed, [&] { ++completed; });

    velyn::motion::setEnabled(false);
    // With motion off the run ends inside this call: the value is final and the signal has fired
    // without the clock moving.
    controller.forward();
    EXPECT_DOUBLE_EQ(controller.value(), 1.0);
    EXPECT_EQ(completed, 1);

    // A run under way when painting pauses ends at once; runs asked for while paused do not start.
    velyn::motion::setEnabled(true);
    velyn::render().pause();
    // Pausing takes effect after a delay. The reverse run starts 50 ms before that moment, is
    // still running 10 ms before it, and has had 50 of its 200 ms when the pause comes. By itself
    // it would stand at 0.75, so the 0.0 below can come only from the jump.
    clock.advance(velyn::Render::pauseDelay - 50ms);
    controller.reverse();
    clock.advance(40ms);
    EXPECT_TRUE(controller.isAnimating());
    clock.advance(10ms);
    ASSERT_TRUE(velyn::render().isPaused());
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_DOUBLE_EQ(controller.value(), 0.0);
    EXPECT_EQ(completed, 2);
    controller.forward();
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_DOUBLE_EQ(controller.value(), 1.0);
    EXPECT_EQ(AnimationController::runningCount(), 0);
    // The render object is shared, so painting is switched on again before the test ends.
    velyn::render().resume();
}

// A decoration's controller moves on the shared ticker's 50 ms frames, not at the display's rate, reaches
// its end on the frame at its duration, and the ticker's one timer runs only while some decoration does.
TEST_F(MotionTest, DecorationsMoveTwentyTimesASecondOnOneSharedTicker) {
    DecorationTicker& ticker = DecorationTicker::instance();
    // The ticker is one shared instance, so the counts below hold only if nothing has joined it
    // before.
    ASSERT_FALSE(ticker.isTicking());
    AnimationController ripple(1000ms, nullptr, Pace::decoration);
    AnimationController pulse(300ms, nullptr, Pace::decoration);
    int completed = 0;
    QObject::connect(&pulse, &AnimationController::completed, [&] { ++completed; });
    ripple.forward();
    pulse.forward();
    EXPECT_EQ(ticker.joinedCount(), 2);
    EXPECT_TRUE(ticker.isTicking());
    EXPECT_EQ(AnimationController::runningCount(), 2);

    // A second in display frames of 16 ms: the ripple's value changes 20 times, on the 50 ms grid.
    int changes = 0;
    qreal last = ripple.value();
    // 62 frames of 16 ms make 992 ms, which pass the 19 marks from 50 to 950. The 20th change, to
    // the end value, comes with the extra frame after the loop, at 1008 ms.
    for (int frame = 1; frame <= 62; ++frame) {
        clock.advance(16ms);
        if (ripple.value() != last) {
            ++changes;
            last = ripple.value();
            // Integer division drops to the last 50 ms mark: at 64 ms the ripple stands at 0.05.
            // This needs the run to have started with the clock at zero.
            EXPECT_NEAR(ripple.value(), double(clock.nowMillis() / 50 * 50) / 1000, 1e-9);
        }
    }
    EXPECT_EQ(changes, 19);
    EXPECT_EQ(completed, 1);
    EXPECT_DOUBLE_EQ(pulse.value(), 1.0);
    EXPECT_EQ(ticker.joinedCount(), 1) << "a decoration at rest left the ticker";
    clock.advance(16ms);
    EXPECT_DOUBLE_EQ(ripple.value(), 1.0);
    EXPECT_FALSE(ripple.isAnimating());
    EXPECT_FALSE(ticker.isTicking());
    EXPECT_EQ(AnimationController::runningCount(), 0);

    // Going back, and a run stopped midway, leave nothing ticking.
    ripple.reverse();
    // Two ticks back on a 1000 ms run take a tenth off the value.
    clock.advance(100ms);
    EXPECT_NEAR(ripple.value(), 0.9, 1e-9);
    // Setting a value ends the run, even when it is the current one, and the controller then
    // leaves the ticker.
    ripple.setValue(ripple.value());
    EXPECT_FALSE(ticker.isTicking());
    EXPECT_EQ(AnimationController::runningCount(), 0);
}

TEST_F(MotionTest, ADecorationEndsWithItsOwnerAndJumpsToItsEndWhilePaintingIsPaused) {
    DecorationTicker& ticker = DecorationTicker::instance();
    {
        AnimationController gone(1000ms, nullptr, Pace::decoration);
        gone.forward();
        // Brings the controller to a twentieth of its run, so it is destroyed while still joined
        // to the ticker.
        clock.advance(50ms);
    }
    EXPECT_FALSE(ticker.isTicking());
    EXPECT_EQ(AnimationController::runningCount(), 0);

    // Ten seconds is meant to be far longer than the pause delay, so that reaching 1.0 shows the
    // jump and not a run that finished by itself.
    AnimationController pulse(10s, nullptr, Pace::decoration);
    velyn::render().pause();
    pulse.forward();
    clock.advance(velyn::Render::pauseDelay);
    ASSERT_TRUE(velyn::render().isPaused());
    EXPECT_DOUBLE_EQ(pulse.value(), 1.0);
    EXPECT_FALSE(ticker.isTicking());
    velyn::render().resume();
}

// ---- GrowthAnimation --------------------------------------------------------------------------------------

TEST_F(MotionTest, GrowthWaitsForItsDelayThenFadesAndSlidesIn) {
    QWidget* content = block(Qt::red);
    auto* growth = new GrowthAnimation(content, 100ms);
    layout->addWidget(growth);
    showHost();
    EXPECT_EQ(growth->phase(), EntranceBox::Phase::waiting);
    // isHidden() reports the widget's own flag. The content stays hidden until the entrance is
    // over, because the overlay paints a picture of it meanwhile.
    EXPECT_TRUE(content->isHidden());

    clock.advance(99ms);
    EXPECT_EQ(growth->phase(), EntranceBox::Phase::waiting);
    EXPECT_EQ(growth->transition(), nullptr);

    clock.advance(1ms);
    ASSERT_EQ(growth->phase(), EntranceBox::Phase::entering);
    ASSERT_NE(growth->transition(), nullptr);
    TransitionLook look = growth->transition()->currentLook();
    EXPECT_DOUBLE_EQ(look.incoming.opacity, 0.0);
    // The shift is relative to the content's size: it starts a twentieth of its height below its
    // place.
    EXPECT_NEAR(look.incoming.relativeShift.y(), 0.05, 1e-9);

    // Half of the 400 ms entrance. Opacity and shift follow different curves, so each is checked
    // against its own.
    clock.advance(200ms);
    look = growth->transition()->currentLook();
    EXPECT_NEAR(look.incoming.opacity, curves::easeOut.at(0.5), 1e-6);
    EXPECT_NEAR(look.incoming.relativeShift.y(), 0.05 * (1.0 - curves::easeOutCubic.at(0.5)), 1e-6);
    EXPECT_TRUE(content->isHidden());

    clock.advance(200ms);
    EXPECT_EQ(growth->phase(), EntranceBox::Phase::entered);
    EXPECT_FALSE(content->isHidden());
    EXPECT_EQ(AnimationController::runningCount(), 0);
}

TEST_F(MotionTest, StaggeredGrowthsEnterOneAfterAnother) {
    constexpr int count = 10;
    constexpr auto step = 80ms;
    std::vector<GrowthAnimation*> growths;
    for (int i = 0; i < count; ++i) {
        growths.push_back(new GrowthAnimation(block(Qt::blue, {20, 5}), step * i));
        layout->addWidget(growths.back());
    }
    showHost();
    // Box i starts at 80 × i ms. With a 400 ms entrance, at 400 ms box 0 has entered, boxes 1 to 5
    // are entering and the rest wait. The 20 ms step divides 80, so each start is met exactly.
    for (auto now = 0ms; now <= step * count + GrowthAnimation::defaultDuration; now += 20ms) {
        // The first pass moves no time but lets work that is already due run, so the box without a
        // delay is entering at 0 ms.
        clock.advance(now == 0ms ? 0ms : 20ms);
        for (int i = 0; i < count; ++i) {
            const auto start = step * i;
            const auto expected = now < start ? EntranceBox::Phase::waiting
                                  : now < start + GrowthAnimation::defaultDuration
                                      ? EntranceBox::Phase::entering
                                      : EntranceBox::Phase::entered;
            ASSERT_EQ(growths[i]->phase(), expected) << "box " << i << " at " << now.count() << " ms";
        }
    }
}

TEST_F(MotionTest, GrowthRemovedBeforeItsDelayNeverStarts) {
    auto* growth = new GrowthAnimation(block(Qt::red), 100ms);
    int entered = 0;
    QObject::connect(growth, &EntranceBox::entered, [&] { ++entered; });
    layout->addWidget(growth);
    showHost();
    clock.advance(50ms);
    // Deleted halfway through its delay. The pending start must go with it, or it would fire on a
    // dead widget during the next 500 ms.
    delete growth;
    clock.advance(500ms);
    EXPECT_EQ(entered, 0);
    EXPECT_EQ(AnimationController::runningCount(), 0);
}

TEST_F(MotionTest, GrowthWithMotionOffShowsItsContentAtOnce) {
    velyn::motion::setEnabled(false);
    QWidget* content = block(Qt::red);
    auto* growth = new GrowthAnimation(content, 100ms);
    layout->addWidget(growth);
    showHost();
    // No time has passed since showing, so motion off skips the 100 ms delay as well as the
    // animation.
    EXPECT_EQ(growth->phase(), EntranceBox::Phase::entered);
    EXPECT_FALSE(content->isHidden());
}

TEST_F(MotionTest, EntrancePaintsTheContentsPictureFadingIn) {
    QWidget* content = block(Qt::red);
    auto* enter = new FadeScaleEnterBox(content);
    layout->addWidget(enter);
    showHost();
    // The position is worked out on each call, and the whole host is grabbed, so the overlay's
    // painting is seen as well as the content's.
    const auto centreColour = [&] {
        const QPoint centre = content->mapTo(&host, content->rect().center());
        return host.grab().toImage().pixelColor(centre);
    };
    EXPECT_EQ(centreColour(), QColor(Qt::white)); // transparent before it starts

    clock.advance(0ms);
    ASSERT_NE(enter->transition(), nullptr);
    clock.advance(45ms); // opacity rises over the first 30 % of the eased progress
    const QColor midway = centreColour();
    // Red over white keeps the red channel at 255 while green falls from 255 to 0 as opacity
    // rises; a green value in between means partly faded in.
    EXPECT_EQ(midway.red(), 255);
    EXPECT_GT(midway.green(), 0);
    EXPECT_LT(midway.green(), 255);

    clock.advance(FadeScaleEnterBox::duration);
    EXPECT_EQ(enter->phase(), EntranceBox::Phase::entered);
    // Deferred deletions wait for an event loop, and none runs in the test body, so they are sent
    // by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the finished overlay goes
    EXPECT_EQ(centreColour(), QColor(Qt::red));
}

TEST(MotionLooks, FadeScaleEnterIsOpaqueFromThreeTenthsAndGrowsFrom70Percent) {
    const Look look = looks::fadeScaleEnter();
    EXPECT_DOUBLE_EQ(look(0.0).incoming.opacity, 0.0);
    // Opacity is progress divided by 0.3 and held at 1 from there on: 0.15 / 0.3 = 0.5. The scale
    // uses the whole run, along its own curve.
    EXPECT_DOUBLE_EQ(look(0.15).incoming.opacity, 0.5);
    EXPECT_DOUBLE_EQ(look(0.3).incoming.opacity, 1.0);
    EXPECT_DOUBLE_EQ(look(0.0).incoming.scale, 0.7);
    EXPECT_NEAR(look(0.5).incoming.scale, 0.7 + 0.3 * curves::linearOutSlowIn.at(0.5), 1e-9);
    EXPECT_NEAR(look(1.0).incoming.scale, 1.0, 1e-9);
}

TEST(MotionLooks, FadeRotationScaleArrivesAFifthOfATurnBackAndEndsUpright) {
    const Look look = looks::fadeRotationScale();
    const TransitionLook start = look(0.0);
    EXPECT_NEAR(start.incoming.scale, 0.0, 1e-9);
    EXPECT_NEAR(start.incoming.opacity, 0.6, 1e-9);
    // Turns go from 0.8 to 1.0, so the picture starts 72 degrees short of a full turn and ends
    // upright.
    EXPECT_NEAR(start.incoming.turns, 0.8, 1e-9);
    EXPECT_NEAR(start.outgoing.scale, 1.0, 1e-9);
    const TransitionLook end = look(1.0);
    EXPECT_NEAR(end.incoming.scale, 1.0, 1e-9);
    EXPECT_NEAR(end.incoming.opacity, 1.0, 1e-9);
    EXPECT_NEAR(end.incoming.turns, 1.0, 1e-9);
    EXPECT_NEAR(end.outgoing.scale, 0.0, 1e-9);
    EXPECT_GT(look(0.6).incoming.scale, 1.0); // the overshoot
}

// ---- Snapshot transitions ---------------------------------------------------------------------------------

TEST(MotionLooks, PageTransitionsMoveAndFadeTheWayTheyGo) {
    struct Case {
        const char* name;
        Look look;
        qreal t;
        LayerLook outgoing;
        LayerLook incoming;
        bool incomingOnTop;
    };
    // Builds an expected layer. The loop below compares opacity and horizontal shift, so the
    // fields left at their defaults are not checked.
    const auto layer = [](qreal opacity, qreal shiftX = 0.0) {
        LayerLook look;
        look.opacity = opacity;
        look.shift = QPointF(shiftX, 0.0);
        return look;
    };
    // Shared-axis pages stay 30 apart and move evenly: at 0.3 the old one is at -30 × 0.3 = -9 and
    // the new one at 30 - 9 = 21. That is also where the old page has faded out and the new one
    // has yet to appear. Going back mirrors the signs.
    const Case cases[] = {
        {"shared axis forward, start", looks::sharedAxisHorizontal(Direction::forward), 0.0, layer(1.0, 0.0),
         layer(0.0, 30.0), true},
        {"shared axis forward, crossover", looks::sharedAxisHorizontal(Direction::forward), 0.3,
         layer(0.0, -9.0), layer(0.0, 21.0), true},
        {"shared axis forward, end", looks::sharedAxisHorizontal(Direction::forward), 1.0, layer(0.0, -30.0),
         layer(1.0, 0.0), true},
        {"shared axis back, start", looks::sharedAxisHorizontal(Direction::back), 0.0, layer(1.0, 0.0),
         layer(0.0, -30.0), true},
        {"shared axis back, end", looks::sharedAxisHorizontal(Direction::back), 1.0, layer(0.0, 30.0),
         layer(1.0, 0.0), true},
        {"fade forward: the new page fades in over the still old one", looks::fade(Direction::forward), 0.25,
         layer(1.0), layer(0.25), true},
        {"fade back: the old page fades out over the still new one", looks::fade(Direction::back), 0.25,
         layer(0.75), layer(1.0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TransitionLook look = c.look(c.t);
        EXPECT_NEAR(look.outgoing.opacity, c.outgoing.opacity, 1e-9);
        EXPECT_NEAR(look.outgoing.shift.x(), c.outgoing.shift.x(), 1e-9);
        EXPECT_NEAR(look.incoming.opacity, c.incoming.opacity, 1e-9);
        EXPECT_NEAR(look.incoming.shift.x(), c.incoming.shift.x(), 1e-9);
        EXPECT_EQ(look.incomingOnTop, c.incomingOnTop);
    }
}

TEST_F(MotionTest, SnapshotTransitionCoversItsHostUntilItEnds) {
    showHost();
    auto* transition = new SnapshotTransition(&host, SnapshotLayer::of(picture(Qt::red)),
                                              SnapshotLayer::of(picture(Qt::blue)),
                                              {looks::fade(Direction::forward), 200ms});
    // The transition deletes itself after finishing, so the raw pointer must not be used from then
    // on; this guarded one turns null instead.
    QPointer<SnapshotTransition> alive(transition);
    int finished = 0;
    QObject::connect(transition, &SnapshotTransition::finished, [&] { ++finished; });
    transition->start();
    EXPECT_EQ(transition->geometry(), host.rect());
    // The overlay has to follow its host's size during the run, or part of the host would show
    // uncovered.
    host.resize(400, 250);
    EXPECT_EQ(transition->geometry(), host.rect());

    clock.advance(100ms);
    EXPECT_NEAR(transition->progress(), 0.5, 1e-9);
    EXPECT_EQ(finished, 0);
    clock.advance(100ms);
    EXPECT_EQ(finished, 1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(MotionTest, SnapshotTransitionWithMotionOffEndsInsideStart) {
    velyn::motion::setEnabled(false);
    showHost();
    auto* transition =
        new SnapshotTransition(&host, {}, SnapshotLayer::of(picture(Qt::blue)), {looks::fadeThrough()});
    int finished = 0;
    // Connected before start(), because with motion off the signal is sent inside that call.
    QObject::connect(transition, &SnapshotTransition::finished, [&] { ++finished; });
    transition->start();
    EXPECT_EQ(finished, 1);
}

// ---- Switching boxes --------------------------------------------------------------------------------------

TEST_F(MotionTest, FadeThroughSwitchesOnlyWhenTheIdentityChanges) {
    struct Case {
        const char* name;
        bool button; // the new child's class: a label or a button
        QString key;
        bool switches;
    };
    const Case cases[] = {
        {"same class and key", false, QStringLiteral("a"), false},
        {"same class, other key", false, QStringLiteral("b"), true},
        {"other class, same key", true, QStringLiteral("a"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own box, destroyed at the end of the round, so the shared layout is
        // free of it before the next case.
        auto box = std::make_unique<FadeThroughBox>(&host);
        layout->addWidget(box.get());
        box->setChild(new QLabel(QStringLiteral("first")), QStringLiteral("a"));
        showHost();
        EXPECT_EQ(box->transition(), nullptr); // the first child comes without transition

        // The cast gives both branches one common type, which the conditional operator needs.
        QWidget* next = c.button ? static_cast<QWidget*>(new QPushButton(QStringLiteral("next")))
                                 : new QLabel(QStringLiteral("next"));
        box->setChild(next, c.key);
        EXPECT_EQ(box->child(), next);
        EXPECT_EQ(box->transition() != nullptr, c.switches);
        // A switch keeps the new child hidden behind the overlay; an update in place shows it at
        // once.
        EXPECT_EQ(next->isHidden(), c.switches);

        clock.advance(SwitcherBox::duration);
        EXPECT_EQ(box->child(), next);
        EXPECT_FALSE(next->isHidden());
        EXPECT_EQ(AnimationController::runningCount(), 0);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(box->transition(), nullptr);
    }
}

TEST_F(MotionTest, FadeThroughFadesTheOldOutBeforeTheNewComesIn) {
    // The box lives on the stack with the host as parent. It is destroyed before the fixture's
    // host, so the host does not delete it again.
    FadeThroughBox box(&host);
    layout->addWidget(&box);
    box.setChild(new QLabel(QStringLiteral("old")), QStringLiteral("old"));
    showHost();
    box.setChild(new QLabel(QStringLiteral("new")), QStringLiteral("new"));
    ASSERT_NE(box.transition(), nullptr);

    clock.advance(60ms); // a fifth of the way: only the old one shows, fading
    TransitionLook look = box.transition()->currentLook();
    EXPECT_GT(look.outgoing.opacity, 0.0);
    EXPECT_LT(look.outgoing.opacity, 1.0);
    EXPECT_DOUBLE_EQ(look.incoming.opacity, 0.0);

    // Now 210 ms of 300, or 0.7 of the way: the old child is gone and the new one is still growing
    // into place.
    clock.advance(150ms);
    look = box.transition()->currentLook();
    EXPECT_DOUBLE_EQ(look.outgoing.opacity, 0.0);
    EXPECT_GT(look.incoming.opacity, 0.0);
    EXPECT_LT(look.incoming.scale, 1.0);
}

TEST_F(MotionTest, AnUpdateInPlaceDuringASwitchKeepsTheSwitchRunning) {
    FadeThroughBox box(&host);
    layout->addWidget(&box);
    box.setChild(new QLabel(QStringLiteral("old")), QStringLiteral("old"));
    showHost();
    box.setChild(new QLabel(QStringLiteral("new 1")), QStringLiteral("new"));
    SnapshotTransition* running = box.transition();
    clock.advance(100ms);

    auto* updated = new QLabel(QStringLiteral("new 2"));
    // The same class and key count as the same child, so the running transition is kept, but the
    // replacement has to take over the hidden state.
    box.setChild(updated, QStringLiteral("new"));
    EXPECT_EQ(box.transition(), running);
    EXPECT_TRUE(updated->isHidden());
    // 100 + 200 ms is the first switch's full time, so the update did not start the run again.
    clock.advance(200ms);
    EXPECT_FALSE(updated->isHidden());
}

TEST_F(MotionTest, ASwitchDuringASwitchStartsFromWhatShows) {
    FadeRotationScaleBox box(&host);
    layout->addWidget(&box);
    box.setChild(new QLabel(QStringLiteral("a")), QStringLiteral("a"));
    showHost();
    box.setChild(new QLabel(QStringLiteral("b")), QStringLiteral("b"));
    clock.advance(100ms);
    auto* last = new QLabel(QStringLiteral("c"));
    box.setChild(last, QStringLiteral("c"));
    ASSERT_NE(box.transition(), nullptr);
    // The new switch takes its full time from now.
    clock.advance(SwitcherBox::duration - 10ms);
    // Counted from the first switch, this is 90 ms past its end, so the child would be showing had
    // the run not begun anew.
    EXPECT_TRUE(last->isHidden());
    clock.advance(10ms);
    EXPECT_FALSE(last->isHidden());
    EXPECT_EQ(AnimationController::runningCount(), 0);
}

// ---- Expand icon ------------------------------------------------------------------------------------------

TEST_F(MotionTest, ExpandIconCreatedExpandedShowsTurnedWithoutAnimating) {
    CommonExpandIcon icon(true);
    // Half a turn is the expanded position; it is set in the constructor, with no run needed to
    // get there.
    EXPECT_DOUBLE_EQ(icon.turns(), 0.5);
    EXPECT_FALSE(icon.isTurning());
    icon.setExpand(true); // unchanged: nothing happens
    EXPECT_FALSE(icon.isTurning());
}

TEST_F(MotionTest, ExpandIconReversesFromWhereItIs) {
    CommonExpandIcon icon(false, &host);
    layout->addWidget(&icon);
    showHost();
    icon.setExpand(true);
    clock.advance(100ms);
    EXPECT_NEAR(icon.turns(), 0.5 * curves::fastOutSlowIn.at(0.5), 1e-6);

    icon.setExpand(false);
    clock.advance(50ms);
    EXPECT_TRUE(icon.isTurning());
    // Going back reads the same curve at the reduced progress: 50 of 200 ms back from 0.5 leaves
    // 0.25. There is no separate curve for the way back.
    EXPECT_NEAR(icon.turns(), 0.5 * curves::fastOutSlowIn.at(0.25), 1e-6);
    clock.advance(50ms);
    EXPECT_FALSE(icon.isTurning());
    EXPECT_DOUBLE_EQ(icon.turns(), 0.0);

    icon.setExpand(true);
    clock.advance(CommonExpandIcon::duration);
    EXPECT_DOUBLE_EQ(icon.turns(), 0.5);
}

// ---- Proxy decorator --------------------------------------------------------------------------------------

TEST(MotionProxyDecorator, GrowsByUpToTwoPercentAlongEaseInOut) {
    struct Case {
        qreal lift;
        qreal scale;
    };
    for (const Case c : {Case{0.0, 1.0}, Case{0.5, 1.01}, Case{1.0, 1.02}}) {
        SCOPED_TRACE(c.lift);
        // The scale is 1 + 0.02 × the eased lift. Ease-in-out gives 0.5 at 0.5, hence 1.01
        // halfway.
        EXPECT_NEAR(proxyDecoratorScale(c.lift), c.scale, 1e-6);
    }
    EXPECT_NEAR(proxyDecoratorScale(0.25), 1.0 + 0.02 * curves::easeInOut.at(0.25), 1e-9);

    QPixmap item(100, 50);
    item.fill(Qt::red);
    EXPECT_EQ(commonProxyDecorator(item, 0.0).size(), QSize(100, 50));
    // The returned picture itself is larger, 100 × 1.02 by 50 × 1.02, so whoever places it must
    // allow for the changed size.
    EXPECT_EQ(commonProxyDecorator(item, 1.0).size(), QSize(102, 51));
}

} // namespace
