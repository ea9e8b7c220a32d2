/*
 * Checks the bar that tells how old the node list is and updates it on a tap. The age is the wall
 * clock minus the profile's last update, worked out again on a profile change, on the bar's own
 * timer or by refresh(). A tap starts an asynchronous update in the services, which a test can
 * hold open with a gate or let fail with an exception. Between tap and end the bar shows progress
 * and takes no further taps.
 */
#include "card_fixture.h"

#include "common/error_text.h"
#include "dashboard/cards/card_style.h"
#include "dashboard/cards/node_update_time_bar.h"

namespace velyn::test {
namespace {

class NodeUpdateTimeBarTest : public CardTest {
protected:
    // An empty address makes a profile that came from a file. Without an age the update date stays
    // unset, which the bar tells apart from a very old one.
    Profile profile(const QString& url, std::optional<qint64> updatedSecondsAgo) {
        Profile p;
        p.id = 7;
        p.label = QStringLiteral("Velyn");
        p.url = url;
        if (updatedSecondsAgo)
            p.lastUpdateDate = wallClock.nowLocal().addSecs(-*updatedSecondsAgo);
        return p;
    }
    Profile linked(std::optional<qint64> ago = 3600) {
        return profile(QStringLiteral("https://example.com/s"), ago);
    }
    NodeUpdateTimeBar* make() { return place(new NodeUpdateTimeBar(services)); }
};

TEST_F(NodeUpdateTimeBarTest, TakesNoSpaceWithoutAProfileAndTellsTheAgeWithOne) {
    auto* bar = make();
    EXPECT_TRUE(bar->isHidden());

    services.setProfiles({linked(3 * 3600)}, 7);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->state().text, QStringLiteral("Node list updated 3 hours ago"));
    EXPECT_EQ(bar->textColor(), cards::CardPalette::current().muted);

    // Same id but no date: the bar stays visible and says so, while having no profile hides it.
    services.setProfiles({linked(std::nullopt)}, 7);
    EXPECT_EQ(bar->state().text, QStringLiteral("Node list not updated yet"));

    services.setProfiles({}, std::nullopt);
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(NodeUpdateTimeBarTest, TurnsAmberASecondAfterADayAndKeepsTheAgeCurrentByItself) {
    // 86400 - 60 is 86340 seconds, or 23.98 hours, shown as 23: the age is rounded down.
    services.setProfiles({linked(86400 - 60)}, 7);
    auto* bar = make();
    EXPECT_FALSE(bar->state().stale);
    EXPECT_EQ(bar->state().text, QStringLiteral("Node list updated 23 hours ago"));

    wallClock.advanceMillis(60'000);
    // The wall clock supplies the age and the tick fires the timer; both are needed for the text
    // to change by itself.
    tick(60'000ms);
    EXPECT_FALSE(bar->state().stale) << "exactly a day old";
    EXPECT_EQ(bar->state().text, QStringLiteral("Node list updated 1 day ago"));

    wallClock.advanceMillis(1000);
    // One second brings the age to 86401, past the limit. The timer isn't due yet, so the bar is
    // told to look again.
    bar->refresh();
    EXPECT_TRUE(bar->state().stale);
    EXPECT_EQ(bar->textColor(), cards::CardPalette::current().stale);
}

TEST_F(NodeUpdateTimeBarTest, ATapUpdatesTheProfileShowingTheSpinnerAndIgnoringTapsMeanwhile) {
    services.setProfiles({linked(3 * 86400)}, 7);
    auto* bar = make();
    // Set before the tap, so the update stops at the gate and the state in between can be looked
    // at.
    services.updateGate.emplace();
    click(bar);
    EXPECT_EQ(services.calls, QStringList{QStringLiteral("updateProfile(7)")});
    EXPECT_EQ(bar->state().text, QStringLiteral("Updating…"));
    EXPECT_TRUE(bar->isSpinning());
    EXPECT_FALSE(bar->state().stale) << "never stale while updating";
    click(bar);
    EXPECT_EQ(services.calls.size(), 1);

    // The update stored a fresh profile.
    Profile fresh = linked(0);
    // The new profile is stored before the update ends, so when the spinner stops the bar already
    // has the new age to show.
    services.setProfiles({fresh}, 7);
    services.updateGate->complete();
    flush();
    EXPECT_FALSE(bar->isSpinning());
    EXPECT_EQ(bar->state().text, QStringLiteral("Node list updated Just now"));
    EXPECT_TRUE(services.notices.isEmpty());
}

TEST_F(NodeUpdateTimeBarTest, AFailedUpdateIsToldAndASecondTapTriesAgain) {
    services.setProfiles({linked()}, 7);
    auto* bar = make();
    // No gate is set, so the failure has come through by the time the click returns.
    services.updateFailure =
        std::make_exception_ptr(UserFacingError(QStringLiteral("订阅暂时不可用（502），请稍后再试")));
    click(bar);
    EXPECT_EQ(services.notices, QStringList{QStringLiteral("订阅暂时不可用（502），请稍后再试")});
    EXPECT_EQ(bar->state().text, QStringLiteral("Node list updated 1 hour ago")) << "back to the last age";

    services.updateFailure = nullptr;
    click(bar);
    EXPECT_EQ(services.calls.size(), 2);
    // The second try succeeds: it adds a call but no further notice.
    EXPECT_EQ(services.notices.size(), 1);
}

TEST_F(NodeUpdateTimeBarTest, AProfileFromAFileShowsTheClockAndTakesNoTaps) {
    // With no address there is nothing to fetch, so the tap must not reach the services.
    services.setProfiles({profile(QString(), 3600)}, 7);
    auto* bar = make();
    EXPECT_EQ(bar->state().mark, UpdateBarState::Mark::clock);
    click(bar);
    EXPECT_TRUE(services.calls.isEmpty());
}

TEST_F(NodeUpdateTimeBarTest, ABarClosedDuringAFailingUpdateTellsNothing) {
    services.setProfiles({linked()}, 7);
    auto* bar = make();
    services.updateGate.emplace();
    services.updateFailure = std::make_exception_ptr(std::runtime_error("Connection refused"));
    click(bar);
    // The bar goes while its update is waiting at the gate. Completing the gate afterwards lets
    // the failure arrive with no bar left, and it must end there without a notice.
    delete bar;
    flush();
    services.updateGate->complete();
    flush();
    EXPECT_TRUE(services.notices.isEmpty());
}

TEST_F(NodeUpdateTimeBarTest, LongTextsAreCutToOneLine) {
    AppLocalizations::load(MessageLocale{QStringLiteral("ru"), std::nullopt, std::nullopt});
    services.setProfiles({linked()}, 7);
    auto* bar = make();
    // Too narrow for the text, so the shown text must end in an ellipsis instead of wrapping.
    bar->setFixedWidth(120);
    flush();
    EXPECT_TRUE(bar->shownText().endsWith(QChar(0x2026))) << bar->shownText().toStdString();
}

} // namespace
} // namespace velyn::test
