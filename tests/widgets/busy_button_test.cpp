/*
 * Checks when a busy button's spinner runs, when the button stops taking taps and what size it
 * asks for. The spinner tests place the button in the fixture's layout, then show or hide the host
 * and step the fixture's clock; the others use a free-standing button, since state and size hint
 * need no window.
 */
#include "widgets/busy_button.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/spinner.h"

#include "support/motion_host.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace std::chrono_literals;
using velyn::BusyButton;
using velyn::SpinnerTurn;

namespace {

class BusyButtonTest : public velyn::test::MotionHostTest {};

} // namespace

TEST_F(BusyButtonTest, TheSpinnerTurnsOnlyWhileBusyAndShown) {
    auto* button = new BusyButton(BusyButton::Kind::filled, Qt::blue, 48);
    layout->addWidget(button);
    button->setBusy(true);
    EXPECT_FALSE(button->isSpinning()); // not shown yet: no frames
    showHost();
    EXPECT_TRUE(button->isSpinning());
    // Round and round: a finished turn starts the next.
    clock.advance(SpinnerTurn::kPeriod * 3 + 100ms);
    EXPECT_TRUE(button->isSpinning());

    host.hide();
    EXPECT_FALSE(button->isSpinning());
    showHost();
    EXPECT_TRUE(button->isSpinning());

    button->setBusy(false);
    EXPECT_FALSE(button->isSpinning());
    // Counts running controllers as well, because a stopped spinner could still leave one ticking
    // behind it.
    EXPECT_EQ(velyn::motion::AnimationController::runningCount(), 0);
}

TEST_F(BusyButtonTest, WithMotionOffABusyButtonRests) {
    velyn::motion::setEnabled(false);
    auto* button = new BusyButton(BusyButton::Kind::outlined, Qt::blue, 48);
    layout->addWidget(button);
    showHost();
    button->setBusy(true);
    clock.advance(SpinnerTurn::kPeriod * 2);
    EXPECT_FALSE(button->isSpinning());
    // Motion off affects the spinner alone; the busy state itself is kept.
    EXPECT_TRUE(button->isBusy());
}

TEST_F(BusyButtonTest, OnlyAButtonAskedToTakesNoTapsWhileBusy) {
    BusyButton plain(BusyButton::Kind::filled, Qt::blue, 48);
    plain.setBusy(true);
    EXPECT_TRUE(plain.isEnabled());

    BusyButton guarded(BusyButton::Kind::filled, Qt::blue, 48);
    guarded.setDisabledWhileBusy(true);
    guarded.setBusy(true);
    EXPECT_FALSE(guarded.isEnabled());
    guarded.setBusy(false);
    EXPECT_TRUE(guarded.isEnabled());
}

TEST_F(BusyButtonTest, ItAsksForItsLabelWithRoomForALeadingIcon) {
    BusyButton button(BusyButton::Kind::text, Qt::blue, 36);
    button.setText(QStringLiteral("Submit"));
    const QSize bare = button.sizeHint();
    EXPECT_EQ(bare.height(), 36);
    button.setLeadingIcon([](QPainter&, const QRectF&, const QColor&) {});
    // The painter draws nothing, so the extra 24 is room reserved for having an icon, not for what
    // it paints.
    EXPECT_EQ(button.sizeHint().width(), bare.width() + 24);
    button.setPreferredWidth(360);
    // A preferred width replaces the computed one, icon room included, and leaves the height at
    // 36.
    EXPECT_EQ(button.sizeHint(), QSize(360, 36));
}
