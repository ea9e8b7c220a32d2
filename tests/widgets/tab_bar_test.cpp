/*
 * Checks the segmented tab bar from its arithmetic up to the finished control. The first tests
 * call the geometry functions, the thumb's slide and the spring curve directly with worked
 * numbers. The later ones drive a real bar with mouse events and a manual clock, so animations
 * advance only when a test says so. A choice travels from the mouse to the callback, which records
 * it and, while ownerAnswers is set, passes it back as the selected key. Thumb position,
 * highlight, scale and opacity are then read from the bar.
 */
#include "enum/enums.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/tab_bar/common_tab_bar.h"
#include "widgets/tab_bar/segment_geometry.h"
#include "widgets/tab_bar/spring_curve.h"
#include "widgets/tab_bar/tab_bar_style.h"
#include "widgets/ui_clock.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velyn;
using namespace std::chrono_literals;
using segmented::SegmentLocation;

namespace {

// Stands for a layout that sets no upper limit to the width.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// ---- Layout maths -----------------------------------------------------------------------------------------

TEST(SegmentGeometry, SegmentWidthFollowsTheRangeAndTheWidestContent) {
    struct Case {
        const char* name;
        double minWidth, maxWidth, widestContent, expected;
    };
    // Two separators of 1 leave 298 of 300 for three segments. Content gets 20 of padding, so 40
    // becomes 60, while 150 would become 170 and is cut to its share of 298 / 3 unless the range
    // is unbounded. A minimum of 200 gives 198 / 3 = 66, more than the 30 that the content needs.
    const Case cases[] = {
        {"tight range ignores narrow content", 300, 300, 10, 298.0 / 3},
        {"tight range ignores wide content", 300, 300, 250, 298.0 / 3},
        {"loose range: widest content plus padding", 0, 300, 40, 60},
        {"loose range caps wide content at its share", 0, 300, 150, 298.0 / 3},
        {"unbounded range: natural width", 0, kInfinity, 150, 170},
        {"minimum wider than content", 200, kInfinity, 10, 198.0 / 3},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(segmented::segmentWidth(c.minWidth, c.maxWidth, 3, c.widestContent), c.expected)
            << c.name;
    EXPECT_DOUBLE_EQ(segmented::naturalStripWidth(3, 40), 3 * 60 + 2);
    // With no segments the width is 0 and there is no share to divide.
    EXPECT_DOUBLE_EQ(segmented::segmentWidth(0, 100, 0, 40), 0);
}

TEST(SegmentGeometry, PositionsMapToTheSegmentOnTheirRight) {
    // Three segments 100 wide: [0, 100], separator, [101, 201], separator, [202, 302].
    struct Case {
        double x;
        int expected;
    };
    // A point inside a separator counts for the segment to its right, so 100.5 gives 1 and 201.5
    // gives 2. Points outside the strip go to the nearest end.
    const Case cases[] = {{-20, 0}, {0, 0},   {50, 0},    {100, 0}, {100.5, 1},
                          {101, 1}, {201, 1}, {201.5, 2}, {302, 2}, {500, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(segmented::closestSegmentIndex(c.x, 3, 100), c.expected) << "x = " << c.x;
    // Each step is a segment and its separator, 2 × 101 = 202.
    EXPECT_EQ(segmented::segmentRect(2, 100, 30), QRectF(202, 0, 100, 30));
}

TEST(SegmentGeometry, DraggedTooFarBeyondFiftyUnitsOutsideTheBox) {
    struct Case {
        QPointF position;
        bool expected;
    };
    const QSizeF box(300, 40);
    // The distance is measured to the nearest point of the box, and exactly 50 is still near
    // enough. At a corner it runs diagonally: (335, 75) is 35 off both ways, about 49.5, while
    // (340, 80) is 40 off both ways, about 56.6.
    const Case cases[] = {
        {{150, 20}, false},  {{350, 20}, false}, {{350.5, 20}, true}, {{-50.5, 20}, true},
        {{150, -50}, false}, {{150, 91}, true},  {{335, 75}, false},  {{340, 80}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segmented::hasDraggedTooFar(box, c.position), c.expected)
            << c.position.x() << ", " << c.position.y();
}

TEST(SegmentGeometry, LocationsFollowDisplayOrderAndMirroring) {
    EXPECT_EQ(segmented::segmentLocation(0, 3), SegmentLocation::leftmost);
    EXPECT_EQ(segmented::segmentLocation(1, 3), SegmentLocation::inbetween);
    EXPECT_EQ(segmented::segmentLocation(2, 3), SegmentLocation::rightmost);
    // A single segment is both first and last; it counts as leftmost.
    EXPECT_EQ(segmented::segmentLocation(0, 1), SegmentLocation::leftmost);
    EXPECT_EQ(segmented::displayIndex(0, 3, false), 0);
    // Mirroring counts from the other end: 3 - 1 - 0 = 2.
    EXPECT_EQ(segmented::displayIndex(0, 3, true), 2);
    EXPECT_EQ(segmented::displayIndex(2, 3, true), 0);
}

TEST(SegmentGeometry, HeldThumbShrinksTowardsTheOuterEdgeOfEndSegments) {
    const QRectF rect(99, 0, 102, 40);
    struct Case {
        SegmentLocation location;
        QRectF expected;
    };
    // At 0.95 the size goes from 102 × 40 to 96.9 × 38, centred vertically. The leftmost thumb
    // keeps its left edge at 99, the rightmost its right edge at 201, so it starts at 104.1, and
    // one in between keeps its centre at 150.
    const Case cases[] = {
        {SegmentLocation::leftmost, QRectF(99, 1, 96.9, 38)},
        {SegmentLocation::rightmost, QRectF(104.1, 1, 96.9, 38)},
        {SegmentLocation::inbetween, QRectF(101.55, 1, 96.9, 38)},
    };
    for (const Case& c : cases) {
        const QRectF scaled = segmented::scaleThumbRect(rect, 0.95, c.location);
        // Scaling by 0.95 is not exact in binary, hence the small tolerance.
        EXPECT_NEAR(scaled.left(), c.expected.left(), 1e-9);
        EXPECT_NEAR(scaled.top(), c.expected.top(), 1e-9);
        EXPECT_NEAR(scaled.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(scaled.height(), c.expected.height(), 1e-9);
    }
}

TEST(SegmentGeometry, ThumbRectIsBroughtBackWithinTheStrip) {
    const QRectF strip(0, 0, 302, 30);
    EXPECT_EQ(segmented::moveThumbRectInBound(std::nullopt, strip), std::nullopt);
    // The thumb may reach 1 beyond the strip at either end. The first one runs from -10 to 110;
    // its left edge moves to -1, its right edge stays, and the width becomes 111. The second would
    // end at 330 and is cut at 303, leaving 53. Top and height are taken from the strip.
    EXPECT_EQ(segmented::moveThumbRectInBound(QRectF(-10, 5, 120, 10), strip), QRectF(-1, 0, 111, 30));
    EXPECT_EQ(segmented::moveThumbRectInBound(QRectF(250, 0, 80, 30), strip), QRectF(250, 0, 53, 30));
}

TEST(ThumbSlide, SlidesFromWhereTheThumbWasAndRedirectsOverTheRemainingTime) {
    const QRectF strip(0, 0, 302, 30);
    const QRectF first(-1, 0, 102, 30);
    const QRectF second(100, 0, 102, 30);
    const QRectF third(201, 0, 102, 30);
    segmented::ThumbSlide slide;
    // With the animating flag off, the target itself is shown, and it becomes the place the next
    // slide starts from.
    EXPECT_EQ(slide.frame(first, false, 1, strip), first);

    slide.restart();
    EXPECT_EQ(slide.frame(second, true, 0, strip), first);
    // Halfway between -1 and 100 is 49.5.
    EXPECT_EQ(slide.frame(second, true, 0.5, strip).left(), 49.5);
    // A new target halfway: the thumb goes on from where it is, over the other half of the clock.
    EXPECT_EQ(slide.frame(third, true, 0.5, strip).left(), 49.5);
    // At 0.75, half of the time left after the change of target at 0.5 has passed, so half of the
    // remaining way from 49.5 to 201 is covered.
    EXPECT_DOUBLE_EQ(slide.frame(third, true, 0.75, strip).left(), 49.5 + (201 - 49.5) / 2);
    EXPECT_EQ(slide.frame(third, true, 1, strip), third);
    EXPECT_EQ(slide.frame(third, false, 1, strip), third);

    // With nothing shown before, the thumb starts under its segment.
    slide.forget();
    slide.restart();
    // Progress is already 0.1, yet the thumb stands on its target: after forget there is no
    // earlier place to slide from.
    EXPECT_EQ(slide.frame(second, true, 0.1, strip), second);
}

// ---- The spring -------------------------------------------------------------------------------------------

TEST(ThumbSpring, CriticallyDampedCurveReachesRestWithoutOvershoot) {
    const Spring& spring = TabBarStyle::thumbSpring;
    EXPECT_NEAR(spring.dampingRatio(), 1.0, 1e-6);
    struct Case {
        double seconds, position, tolerance;
    };
    // The middle values fit 1 - (1 + wt)e^(-wt), the critically damped curve from rest, with w
    // about 22.44 per second. At 0.05 s, wt is 1.122 and the position 0.309.
    const Case cases[] = {
        {0, 0, 0},   {0.05, 0.3090, 0.001}, {0.1, 0.6560, 0.001}, {0.2, 0.9383, 0.001}, {0.3, 0.9908, 0.001},
        {1, 1, 1e-6}};
    for (const Case& c : cases)
        EXPECT_NEAR(springPosition(spring, c.seconds), c.position, c.tolerance) << c.seconds << " s";

    // Going through the curve in steps of a millisecond shows that it never turns back or passes
    // 1. The assertions stop at the first bad step instead of reporting up to a thousand.
    double previous = 0;
    for (int ms = 1; ms <= 1000; ++ms) {
        const double position = springPosition(spring, ms / 1000.0);
        ASSERT_GE(position, previous) << ms << " ms";
        ASSERT_LE(position, 1.0) << ms << " ms";
        previous = position;
    }
    // The settling time has to stay well below the full second that the control tests let pass, or
    // they would read a thumb still in motion.
    const double settle = springSettleSeconds(spring, TabBarStyle::springTolerance);
    EXPECT_GT(settle, 0.3);
    EXPECT_LT(settle, 0.5);
}

TEST(ThumbSpring, FormulaIsContinuousAcrossDampingRegimes) {
    // Springs a hair either side of critical damping use other formulas; they must all agree.
    for (double seconds : {0.02, 0.1, 0.25}) {
        const double critical = springPosition(TabBarStyle::thumbSpring, seconds);
        // With mass 1 and stiffness 503.551, critical damping is 2 × √503.551, about 44.88. So
        // 44.80 lies just below it and 44.95 just above.
        EXPECT_NEAR(springPosition(Spring{1, 503.551, 44.80}, seconds), critical, 0.005) << seconds;
        EXPECT_NEAR(springPosition(Spring{1, 503.551, 44.95}, seconds), critical, 0.005) << seconds;
    }
    // A lightly damped spring overshoots and comes back.
    const Spring bouncy{1, 100, 4};
    double highest = 0;
    for (int ms = 0; ms <= 2000; ++ms)
        highest = std::max(highest, springPosition(bouncy, ms / 1000.0));
    EXPECT_GT(highest, 1.4);
    EXPECT_NEAR(springPosition(bouncy, 10), 1, 1e-3);
}

// ---- The control, driven by the mouse under the manual clock
// ------------------------------------------------

class TabBarTest : public ::testing::Test {
protected:
    // Brings the bar to rest on the first segment, so that a test starts with a known thumb and no
    // running animation.
    void SetUp() override {
        bar.setSegments({{Mode::rule, {QStringLiteral("Rule")}},
                         {Mode::global, {QStringLiteral("Global")}},
                         {Mode::direct, {QStringLiteral("Direct")}}});
        bar.setSelectedKey(Mode::rule);
        // Plays the owner of the control: the choice is recorded, and the selection moves only if
        // the owner passes the key back.
        bar.setOnSelected([this](const Mode& mode) {
            chosen.push_back(mode);
            if (ownerAnswers)
                bar.setSelectedKey(mode);
        });
        // Three segments exactly 100 wide.
        bar.resize(302, 40);
        bar.show();
        settle();
    }
    // A test may have switched motion off, and that setting outlives the fixture.
    void TearDown() override { motion::setEnabled(true); }

    // One second is longer than the spring needs to settle, so the readings that follow are
    // resting values.
    void settle() { clock.advance(1000ms); }
    QPoint centreOf(Mode mode) { return bar.segmentRect(mode).center().toPoint(); }
    // At rest the thumb is one unit wider than its segment on both sides.
    QRectF restingThumbOf(Mode mode) { return bar.segmentRect(mode).adjusted(-1, 0, 1, 0); }
    void press(QPoint at) { QTest::mousePress(&bar, Qt::LeftButton, {}, at); }
    void moveTo(QPoint at) { QTest::mouseMove(&bar, at); }
    void release(QPoint at) { QTest::mouseRelease(&bar, Qt::LeftButton, {}, at); }
    // The content readings take the bar's internal ids rather than the typed keys.
    int idOf(Mode mode) {
        // The typed bar hands out ids in the order it first saw the keys.
        return static_cast<int>(mode == Mode::rule ? 0 : mode == Mode::global ? 1 : 2);
    }

    ManualUiClock clock; // outlives the bar and its timers
    CommonTabBar<Mode> bar;
    // Every reported choice in order, so an unwanted second report shows up as well.
    std::vector<Mode> chosen;
    // Set to false to see what the bar does when the owner keeps the old selection or picks
    // another one.
    bool ownerAnswers = true;
};

TEST_F(TabBarTest, SegmentsShareTheWidthTheControlIsGiven) {
    // The strip is 28 high and centred in the 40 of the control, so it starts at (40 - 28) / 2 =
    // 6.
    EXPECT_EQ(bar.segmentRect(Mode::rule), QRectF(0, 6, 100, 28));
    EXPECT_EQ(bar.segmentRect(Mode::global).left(), 101);
    EXPECT_EQ(bar.segmentRect(Mode::direct).left(), 202);
    EXPECT_EQ(bar.sizeHint().height(), 28);
    EXPECT_EQ(bar.thumbRect(), restingThumbOf(Mode::rule));
}

TEST_F(TabBarTest, TapReportsTheChoiceAndTheThumbFollowsOnlyTheOwnersAnswer) {
    ownerAnswers = false;
    QTest::mouseClick(&bar, Qt::LeftButton, {}, centreOf(Mode::direct));
    EXPECT_EQ(chosen, std::vector<Mode>{Mode::direct});
    settle();
    // The tap was reported but the owner gave no answer, so highlight and thumb stay where they
    // were.
    EXPECT_EQ(bar.highlightedKey(), Mode::rule);
    EXPECT_EQ(bar.thumbRect(), restingThumbOf(Mode::rule));

    bar.setSelectedKey(Mode::direct);
    // 100 ms is short of the settling time, so the thumb must be strictly between its old and its
    // new place.
    clock.advance(100ms);
    const QRectF midway = *bar.thumbRect();
    EXPECT_GT(midway.left(), restingThumbOf(Mode::rule).left());
    EXPECT_LT(midway.left(), restingThumbOf(Mode::direct).left());
    EXPECT_TRUE(bar.isAnimating());
    settle();
    EXPECT_EQ(bar.thumbRect(), restingThumbOf(Mode::direct));
    EXPECT_FALSE(bar.isAnimating());
    EXPECT_EQ(bar.contentWeight(idOf(Mode::direct)), TabBarStyle::highlightedWeight);
    EXPECT_EQ(bar.contentWeight(idOf(Mode::rule)), TabBarStyle::normalWeight);
}

TEST_F(TabBarTest, TappingTheSelectedOrADisabledSegmentOrBesideTheStripReportsNothing) {
    // A key that is disabled keeps its segment and its place, but a press there must not start
    // anything.
    bar.setDisabledKeys({Mode::global});
    QTest::mouseClick(&bar, Qt::LeftButton, {}, centreOf(Mode::rule));
    // The strip starts at y = 6, so y = 2 is inside the control but outside the strip.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(centreOf(Mode::direct).x(), 2)); // above the strip
    press(centreOf(Mode::global));
    // Long enough for dimming to show if the disabled segment had taken the press.
    clock.advance(500ms);
    EXPECT_EQ(bar.pressedKey(), std::nullopt);
    EXPECT_DOUBLE_EQ(bar.contentOpacity(idOf(Mode::global)), 1.0);
    release(centreOf(Mode::global));
    EXPECT_TRUE(chosen.empty());
    settle();
    EXPECT_EQ(bar.thumbScale(), 1.0);
}

TEST_F(TabBarTest, DraggingTheHeldThumbMovesItAtOnceAndReportsOnceAtRelease) {
    // The pressed segment is the selected one, so this takes hold of the thumb. A press on another
    // segment only dims that one.
    press(centreOf(Mode::rule));
    moveTo(centreOf(Mode::global));
    EXPECT_EQ(bar.highlightedKey(), Mode::global);
    moveTo(centreOf(Mode::direct));
    EXPECT_EQ(bar.highlightedKey(), Mode::direct);
    settle();
    EXPECT_DOUBLE_EQ(bar.thumbScale(), TabBarStyle::pressedScale);
    EXPECT_DOUBLE_EQ(bar.contentScale(idOf(Mode::direct)), TabBarStyle::pressedScale);
    EXPECT_DOUBLE_EQ(bar.contentScale(idOf(Mode::rule)), 1.0);
    // The highlight has moved twice by now, but the owner hears of a drag only at release.
    EXPECT_TRUE(chosen.empty());

    release(centreOf(Mode::direct));
    EXPECT_EQ(chosen, std::vector<Mode>{Mode::direct});
    settle();
    EXPECT_DOUBLE_EQ(bar.thumbScale(), 1.0);
    EXPECT_DOUBLE_EQ(bar.contentScale(idOf(Mode::direct)), 1.0);
    EXPECT_EQ(bar.thumbRect(), restingThumbOf(Mode::direct));
    // The owner's answer names the place where the thumb already stands. A second slide started by
    // it would show after 50 ms.
    clock.advance(50ms);
    EXPECT_EQ(bar.thumbRect(), restingThumbOf(Mode::direct));
}

TEST_F(TabBarTest, ThumbDraggedBackToWhereItStartedReportsNothing) {
    press(centreOf(Mode::rule));
    moveTo(centreOf(Mode::direct));
    // Five units off the centre is still the first segment. What counts is the segment at release,
    // and that is the one already selected, so there is nothing to report.
    moveTo(centreOf(Mode::rule) + QPoint(5, 0));
    release(centreOf(Mode::rule) + QPoint(5, 0));
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(bar.highlightedKey(), Mode::rule);
}

TEST_F(TabBarTest, OwnersSelectionDuringAThumbDragCountsOnlyIfPassedAgainAfterwards) {
    ownerAnswers = false;
    press(centreOf(Mode::rule));
    moveTo(centreOf(Mode::global));
    // While the thumb is held, the drag decides the highlight and a key from the owner does not
    // move it.
    bar.setSelectedKey(Mode::direct);
    EXPECT_EQ(bar.highlightedKey(), Mode::global);
    release(centreOf(Mode::global));
    EXPECT_EQ(chosen, std::vector<Mode>{Mode::global});
    // The release keeps the dragged segment highlighted, even though the owner's last key was
    // another and it has not answered the report.
    EXPECT_EQ(bar.highlightedKey(), Mode::global);

    // The same key as during the drag takes effect now that the thumb is free, so it must not be
    // dropped as unchanged.
    bar.setSelectedKey(Mode::direct);
    EXPECT_EQ(bar.highlightedKey(), Mode::direct);
}

TEST_F(TabBarTest, PressedUnselectedSegmentDimsAndLetsGoWhenDraggedFarOutside) {
    const QPoint global = centreOf(Mode::global);
    press(global);
    settle();
    EXPECT_EQ(bar.pressedKey(), Mode::global);
    EXPECT_DOUBLE_EQ(bar.contentOpacity(idOf(Mode::global)), TabBarStyle::dimmedOpacity);
    // The press is on a segment without the thumb, so only that segment's content reacts and the
    // thumb keeps its size.
    EXPECT_DOUBLE_EQ(bar.thumbScale(), 1.0);

    // 49 below the box still holds; 51 lets go.
    moveTo(QPoint(global.x(), bar.height() + 49));
    EXPECT_EQ(bar.pressedKey(), Mode::global);
    moveTo(QPoint(global.x(), bar.height() + 51));
    EXPECT_EQ(bar.pressedKey(), std::nullopt);
    settle();
    EXPECT_DOUBLE_EQ(bar.contentOpacity(idOf(Mode::global)), 1.0);
    release(QPoint(global.x(), bar.height() + 51));
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(bar.highlightedKey(), Mode::rule);
}

TEST_F(TabBarTest, PressDraggedAwayAndBackSelectsTheSegmentReleasedOn) {
    press(centreOf(Mode::global));
    // 80 below the box is more than the 50 allowed, so the segment lets go, but the press itself
    // goes on and can be taken up again.
    moveTo(QPoint(centreOf(Mode::global).x(), bar.height() + 80));
    moveTo(centreOf(Mode::direct));
    // Coming back presses the segment now under the pointer, not the one where the press began.
    EXPECT_EQ(bar.pressedKey(), Mode::direct);
    release(centreOf(Mode::direct));
    EXPECT_EQ(chosen, std::vector<Mode>{Mode::direct});
    EXPECT_EQ(bar.highlightedKey(), Mode::direct);
}

TEST_F(TabBarTest, RightToLeftPutsTheFirstOptionAtTheRightEnd) {
    bar.setLayoutDirection(Qt::RightToLeft);
    // Mirroring puts the first of three at display index 2, so it starts at 202, and the third
    // moves to 0.
    EXPECT_EQ(bar.segmentRect(Mode::rule).left(), 202);
    EXPECT_EQ(bar.segmentRect(Mode::direct).left(), 0);
    EXPECT_EQ(bar.thumbRect(), restingThumbOf(Mode::rule));

    // x = 10 lies in the leftmost segment on screen, which is the third option here.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_EQ(chosen, std::vector<Mode>{Mode::direct});

    // The thumb of the rightmost segment, the first option here, keeps its right edge when held.
    settle();
    press(centreOf(Mode::direct));
    settle();
    // This option now stands at the left end on screen, so its held thumb keeps the left edge. The
    // edge to keep follows from the place on screen and not from the order of the options.
    EXPECT_DOUBLE_EQ(bar.thumbRect()->left(), restingThumbOf(Mode::direct).left());
    release(centreOf(Mode::direct));
}

TEST_F(TabBarTest, HeldThumbShrinksTowardsTheStripsOuterEdge) {
    struct Case {
        Mode mode;
        SegmentLocation keeps;
    };
    const Case cases[] = {{Mode::rule, SegmentLocation::leftmost},
                          {Mode::global, SegmentLocation::inbetween},
                          {Mode::direct, SegmentLocation::rightmost}};
    for (const Case& c : cases) {
        // The thumb must rest on the segment before the press, otherwise the press would dim that
        // segment instead of holding the thumb.
        bar.setSelectedKey(c.mode);
        settle();
        const QRectF rest = *bar.thumbRect();
        press(centreOf(c.mode));
        settle();
        const QRectF held = *bar.thumbRect();
        release(centreOf(c.mode));
        settle();
        // The width shrinks by the pressed scale in all three places; what differs is the point
        // that stays fixed.
        EXPECT_NEAR(held.width(), rest.width() * TabBarStyle::pressedScale, 1e-9);
        EXPECT_NEAR(held.center().y(), rest.center().y(), 1e-9);
        switch (c.keeps) {
        case SegmentLocation::leftmost:
            EXPECT_NEAR(held.left(), rest.left(), 1e-9);
            break;
        case SegmentLocation::rightmost:
            EXPECT_NEAR(held.right(), rest.right(), 1e-9);
            break;
        case SegmentLocation::inbetween:
            EXPECT_NEAR(held.center().x(), rest.center().x(), 1e-9);
            break;
        }
    }
    // Holding and letting go of the selected segment changes nothing, so the owner hears nothing.
    EXPECT_TRUE(chosen.empty());
}

TEST_F(TabBarTest, WithoutASelectionNoThumbShowsAndTheFirstOneAppearsInPlace) {
    bar.setSelectedKey(std::nullopt);
    EXPECT_EQ(bar.thumbRect(), std::nullopt);
    bar.setSelectedKey(Mode::direct);
    // Read without moving the clock: with no earlier thumb to slide from, it stands in its place
    // at once. The reading after 50 ms shows that no slide has started late either.
    EXPECT_EQ(bar.thumbRect(), restingThumbOf(Mode::direct));
    clock.advance(50ms);
    EXPECT_EQ(bar.thumbRect(), restingThumbOf(Mode::direct));
}

TEST_F(TabBarTest, WithMotionOffEveryChangeJumpsToRest) {
    motion::setEnabled(false);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, centreOf(Mode::global));
    // The clock is not advanced in this test, so the thumb, and the scale below, have to reach
    // their end values within the event itself.
    EXPECT_EQ(bar.thumbRect(), restingThumbOf(Mode::global));
    EXPECT_FALSE(bar.isAnimating());
    press(centreOf(Mode::global));
    EXPECT_DOUBLE_EQ(bar.thumbScale(), TabBarStyle::pressedScale);
    release(centreOf(Mode::global));
    EXPECT_DOUBLE_EQ(bar.thumbScale(), 1.0);
}

TEST_F(TabBarTest, LongPressOnAnotherSegmentSelectsItOnRelease) {
    press(centreOf(Mode::direct));
    // The length of the hold must not matter; a long press counts as a tap when it is released.
    clock.advance(600ms);
    release(centreOf(Mode::direct));
    EXPECT_EQ(chosen, std::vector<Mode>{Mode::direct});
}

TEST_F(TabBarTest, OptionsAreAccessibleAsExclusiveChoices) {
    bar.setDisabledKeys({Mode::direct});
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->childCount(), 3);
    // Children follow the order in which the segments were set, so index 1 is the second option.
    QAccessibleInterface* global = control->child(1);
    EXPECT_EQ(global->text(QAccessible::Name), QStringLiteral("Global"));
    EXPECT_EQ(global->role(), QAccessible::RadioButton);
    EXPECT_TRUE(control->child(0)->state().checked);
    EXPECT_FALSE(global->state().checked);
    EXPECT_TRUE(control->child(2)->state().disabled);
    EXPECT_EQ(control->indexOfChild(global), 1);

    // The press action takes the same way as a tap: the owner is told, answers, and the option
    // becomes checked. The action on the disabled third option must leave no entry behind.
    global->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    control->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(chosen, std::vector<Mode>{Mode::global});
    EXPECT_TRUE(global->state().checked);
}

// The options are one set of choices named as the owner names the control: its accessible name, else the
// visible heading it is labelled by, followed as that changes.
TEST_F(TabBarTest, TheOptionsAreReadInAGroupNamedByTheControlsNameOrHeading) {
    QLabel heading(QStringLiteral("Outbound mode"));
    setAccessibleLabel(&bar, &heading);
    // The group is reached through an option's parent, so the check covers what an option itself
    // gives as its container.
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&bar)->child(0)->parent();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Outbound mode"));
    // Only the heading changes here, and the bar is not told; the name has to be read from the
    // heading when it is asked for or kept up to date.
    heading.setText(QStringLiteral("Mode"));
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Mode"));
    // The heading is still attached, so this shows that the control's own name wins over it.
    bar.setAccessibleName(QStringLiteral("Proxy mode"));
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Proxy mode"));
}

} // namespace
