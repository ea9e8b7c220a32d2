#include "screens/home_fixture.h"

#include "common/detached.h"
#include "support/async.h"
#include "theme/theme_manager.h"

#include <QAccessible>
#include <QSignalSpy>

#include <cmath>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;
using home::NavForm;

struct LayoutCase {
    int width;
    NavForm form;
};

class HomeShellLayoutTest : public HomeShellTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(HomeShellLayoutTest, WidthChoosesTheBar) {
    show(GetParam().width);
    EXPECT_EQ(home->bar()->form(), GetParam().form);
    EXPECT_EQ(home->usesSideBar(), GetParam().form == NavForm::sideBar);
    if (GetParam().form == NavForm::sideBar) {
        EXPECT_EQ(home->bar()->width(), 64);
        EXPECT_EQ(home->bar()->geometry().left(), 0);
        EXPECT_EQ(home->bar()->height(), home->height());
    } else {
        EXPECT_EQ(home->bar()->height(), 56);
        EXPECT_EQ(home->bar()->width(), GetParam().width);
        EXPECT_EQ(home->bar()->mapTo(home.get(), QPoint(0, 0)).y(), home->height() - 56);
    }
    EXPECT_EQ(home->selectedTab(), HomeTab::dashboard);
    EXPECT_EQ(shownTab(), HomeTab::dashboard);
}

INSTANTIATE_TEST_SUITE_P(Boundary, HomeShellLayoutTest,
                         ::testing::Values(LayoutCase{499, NavForm::bottomBar},
                                           LayoutCase{500, NavForm::sideBar},
                                           LayoutCase{420, NavForm::bottomBar},
                                           LayoutCase{1100, NavForm::sideBar}));

TEST_F(HomeShellTest, CrossingTheThresholdRebuildsOnTheSameTab) {
    show(499);
    tap(HomeTab::settings);
    const int builtBefore = pagesBuilt;
    QWidget* oldSettings = home->pageOf(HomeTab::settings);

    resize(500);
    EXPECT_EQ(home->bar()->form(), NavForm::sideBar);
    EXPECT_EQ(pagesBuilt, builtBefore + 3);
    EXPECT_NE(home->pageOf(HomeTab::settings), oldSettings);
    EXPECT_EQ(home->selectedTab(), HomeTab::settings);
    EXPECT_EQ(shownTab(), HomeTab::settings);
    EXPECT_TRUE(item(HomeTab::settings).isSelected());
    EXPECT_FALSE(item(HomeTab::dashboard).isSelected());

    resize(499);
    EXPECT_EQ(home->bar()->form(), NavForm::bottomBar);
    EXPECT_EQ(shownTab(), HomeTab::settings);

    // A resize that stays on one side of the threshold keeps the views.
    QWidget* kept = home->pageOf(HomeTab::settings);
    resize(320);
    EXPECT_EQ(home->pageOf(HomeTab::settings), kept);
}

class HomeShellTapTest : public HomeShellTest, public ::testing::WithParamInterface<int> {};

TEST_P(HomeShellTapTest, TappingAnItemShowsItsTabAndTheBarFollows) {
    show(GetParam());
    QSignalSpy changes(home.get(), &VelynHome::selectedTabChanged);
    QWidget* dashboard = home->pageOf(HomeTab::dashboard);

    for (const HomeTab tab : {HomeTab::invitation, HomeTab::settings, HomeTab::dashboard}) {
        tap(tab);
        EXPECT_EQ(home->selectedTab(), tab);
        EXPECT_EQ(home->bar()->selected(), tab);
        EXPECT_EQ(shownTab(), tab);
        for (const HomeTab other : {HomeTab::dashboard, HomeTab::invitation, HomeTab::settings})
            EXPECT_EQ(item(other).isSelected(), other == tab);
    }
    EXPECT_EQ(changes.count(), 3);
    // Switching tabs only changes what is visible: the views stay the ones built first.
    EXPECT_EQ(home->pageOf(HomeTab::dashboard), dashboard);
    EXPECT_EQ(pagesBuilt, 3);

    // The item of the selected tab is drawn in the accent colour once its colour has moved there.
    tick(300ms);
    const TavoTheme& theme = currentTheme();
    EXPECT_EQ(item(HomeTab::dashboard).icon().shownColour().rgba(),
              home::HomeShellStyle::accent(theme).rgba());
    EXPECT_EQ(item(HomeTab::settings).icon().shownColour().rgba(), home::HomeShellStyle::idle(theme).rgba());
}

// In either form the bar is read as a list of page tabs holding the three tabs, the current one selected.
TEST_P(HomeShellTapTest, TheBarIsAPageTabListWithTheCurrentTabSelected) {
    show(GetParam());
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(home->bar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::PageTabList);
    const auto selectedTabs = [bar] {
        QStringList tabs;
        for (int index = 0; index < bar->childCount(); ++index) {
            QAccessibleInterface* tab = bar->child(index);
            EXPECT_EQ(tab->role(), QAccessible::PageTab);
            if (tab->state().selected)
                tabs << tab->text(QAccessible::Name);
        }
        return tabs;
    };
    EXPECT_EQ(bar->childCount(), 3);
    EXPECT_EQ(selectedTabs(), QStringList{QStringLiteral("Home")});
    tap(HomeTab::settings);
    EXPECT_EQ(selectedTabs(), QStringList{QStringLiteral("Settings")});
}

INSTANTIATE_TEST_SUITE_P(BothBars, HomeShellTapTest, ::testing::Values(420, 800));

TEST_F(HomeShellTest, ItemsShowTheirLabelsInCapitals) {
    show(800);
    EXPECT_EQ(item(HomeTab::dashboard).labelText(), QStringLiteral("HOME"));
    EXPECT_EQ(item(HomeTab::settings).labelText(), QStringLiteral("SETTINGS"));
    EXPECT_EQ(item(HomeTab::invitation).labelText(), QStringLiteral("邀请"));
}

TEST_F(HomeShellTest, SelectedIconAnimatesOnTheManualClockAndEnds) {
    show(800);
    // The first tab's icon greets it after the first frame.
    home::AnimatedTabIcon& homeIcon = item(HomeTab::dashboard).icon();
    tick(0ms);
    tick(16ms);
    EXPECT_TRUE(homeIcon.isAnimating());
    tick(600ms);
    EXPECT_FALSE(homeIcon.isAnimating());
    EXPECT_DOUBLE_EQ(homeIcon.value(), 1.0);

    tap(HomeTab::settings);
    home::AnimatedTabIcon& settingsIcon = item(HomeTab::settings).icon();
    tick(280ms);
    EXPECT_TRUE(settingsIcon.isAnimating());
    EXPECT_GT(settingsIcon.value(), 0.3);
    EXPECT_LT(settingsIcon.value(), 0.7);
    tick(300ms);
    EXPECT_FALSE(settingsIcon.isAnimating());
    EXPECT_DOUBLE_EQ(settingsIcon.value(), 1.0);
    // Deselection leaves the value where it ended.
    tap(HomeTab::dashboard);
    EXPECT_DOUBLE_EQ(settingsIcon.value(), 1.0);
    EXPECT_TRUE(homeIcon.isAnimating());
    tick(600ms);

    // Tapping the selected tab again does not restart its animation.
    tap(HomeTab::dashboard);
    tick(16ms);
    EXPECT_FALSE(homeIcon.isAnimating());
    EXPECT_DOUBLE_EQ(homeIcon.value(), 1.0);
    tick(400ms); // the press's ripple
    EXPECT_EQ(motion::AnimationController::runningCount(), 0);
}

TEST(HomeTabIconPose, FollowsTheCurves) {
    using home::TabAnimStyle;
    const double pi = 3.14159265358979323846;
    const home::TabIconPose roofMid = home::tabIconPose(TabAnimStyle::roofShake, 0.5);
    EXPECT_NEAR(roofMid.angle, std::sin(1.5 * pi) * 0.5 * 0.32, 1e-9);
    EXPECT_NEAR(roofMid.scale, 1.14, 1e-9);
    EXPECT_NEAR(roofMid.pivot.y(), 0.925, 1e-9);
    const home::TabIconPose roofEnd = home::tabIconPose(TabAnimStyle::roofShake, 1.0);
    EXPECT_NEAR(roofEnd.angle, 0.0, 1e-9);
    EXPECT_NEAR(roofEnd.scale, 1.0, 1e-9);

    const home::TabIconPose pingStart = home::tabIconPose(TabAnimStyle::sliderPing, 0.0);
    EXPECT_NEAR(pingStart.scale, 0.86, 1e-9);
    EXPECT_NEAR(pingStart.angle, 0.0, 1e-9);
    EXPECT_NEAR(home::elasticOut(1.0), 1.0, 1e-3);
    EXPECT_NEAR(home::tabIconPose(TabAnimStyle::sliderPing, 0.5).angle, 0.1, 1e-9);
    EXPECT_EQ(home::tabIconPose(TabAnimStyle::sliderPing, 0.3).pivot, QPointF(0.5, 0.5));
}

TEST_F(HomeShellTest, BackReturnsToTheDashboardThenAsksToGoBackOrExit) {
    show(800);
    tap(HomeTab::settings);

    EXPECT_FALSE(await(home->handleBack()));
    EXPECT_EQ(home->selectedTab(), HomeTab::dashboard);
    EXPECT_EQ(shownTab(), HomeTab::dashboard);
    EXPECT_EQ(backOrExitCalls, 0);

    EXPECT_FALSE(await(home->handleBack()));
    EXPECT_EQ(home->selectedTab(), HomeTab::dashboard);
    EXPECT_EQ(backOrExitCalls, 1);
}

TEST_F(HomeShellTest, EscapeIsABackRequest) {
    show(420);
    tap(HomeTab::invitation);
    QTest::keyClick(home.get(), Qt::Key_Escape);
    flush();
    EXPECT_EQ(home->selectedTab(), HomeTab::dashboard);
    EXPECT_EQ(backOrExitCalls, 0);
    QTest::keyClick(home.get(), Qt::Key_Escape);
    flush();
    EXPECT_EQ(backOrExitCalls, 1);
}

TEST_F(HomeShellTest, ClosingWhileAnimatingOrWaitingIsSafe) {
    show(800);
    holdBackOrExit = true;
    runDetached(home->handleBack(), QStringLiteral("test back"));
    flush();
    EXPECT_EQ(backOrExitCalls, 1);

    tap(HomeTab::settings);
    resize(420); // a rebuild while the old bar's icon still moves
    tap(HomeTab::dashboard);
    tick(100ms);
    EXPECT_GT(motion::AnimationController::runningCount(), 0);

    home.reset();
    flush();
    pendingBack.complete();
    tick(1000ms);
    flush();
    EXPECT_EQ(motion::AnimationController::runningCount(), 0);
}

TEST_F(HomeShellTest, SignOutLeavesForTheWelcomePage) {
    show(800);
    tap(HomeTab::settings);
    authState.setState(AuthStatus::unauthenticated);
    EXPECT_EQ(welcomeMoves, 0); // from the event loop, not inside the listener
    flush();
    EXPECT_EQ(welcomeMoves, 1);
    EXPECT_TRUE(invalidMoves.isEmpty());
}

class HomeShellAccountTest : public HomeShellTest, public ::testing::WithParamInterface<AccountStatus> {};

TEST_P(HomeShellAccountTest, AnUnusableAccountLeavesForTheInvalidAccountView) {
    show(420);
    accountStatus.setState(GetParam());
    flush();
    EXPECT_EQ(invalidMoves, QList<AccountStatus>{GetParam()});
    EXPECT_EQ(welcomeMoves, 0);
}

INSTANTIATE_TEST_SUITE_P(BannedOrExpired, HomeShellAccountTest,
                         ::testing::Values(AccountStatus::banned, AccountStatus::expired));

TEST_F(HomeShellTest, StatesFoundAtBuildAreNotActedOn) {
    accountStatus.setState(AccountStatus::expired);
    show(800);
    flush();
    EXPECT_TRUE(invalidMoves.isEmpty());
    // A page that has gone hears nothing.
    home.reset();
    authState.setState(AuthStatus::unauthenticated);
    flush();
    EXPECT_EQ(welcomeMoves, 0);
}

} // namespace
} // namespace velyn::test
