/*
 * Drives the page shown to an account that is expired or banned, and checks its texts, its buttons
 * and the places it leads to. A typical test opens the view for one reason, sets what the fake
 * account service will answer, clicks a button, lets pending work run, and then reads the account
 * status, the current page and the counters kept by the fake services. The answer has to be set
 * before the click, because the click starts the fetch. Where the order of steps matters, the
 * tests compare positions in the services' event list and not just the end state.
 */
#include "screens/screen_harness.h"

#include "invalid_account_view.h"
#include "support/async.h"

#include <QLabel>
#include <QPointer>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

// The client information of an account: its subscription enabled or not, active or not.
ClientInfo infoWith(bool enabled, bool active) {
    // The tests use three combinations with three outcomes: enabled and active makes the account
    // normal, enabled but inactive leaves it expired, and disabled makes it banned.
    return ClientInfo(Json{{"sub", Json{{"enabled", enabled}, {"active", active}}}});
}

class InvalidAccountViewTest : public ScreenTest {
protected:
    // Signs in with the status that matches the reason before asking for the page, so account and
    // view agree at the start. The cast gives null when another page is current. The check is
    // EXPECT_NE because gtest's fatal ASSERT_NE needs a function that returns void.
    InvalidAccountView* open(InvalidAccountReason reason) {
        harness.signIn(reason == InvalidAccountReason::expired ? AccountStatus::expired
                                                               : AccountStatus::banned);
        harness.pages->showInvalidAccount(reason);
        harness.flush();
        auto* view = qobject_cast<InvalidAccountView*>(harness.pages->current());
        EXPECT_NE(view, nullptr);
        return view;
    }

    // The remaining count is part of the button's text, so comparing the label also checks the
    // allowance: after one press from 10 it must equal refreshLabelFor(9).
    QString refreshLabelFor(int n) const { return QStringLiteral("刷新状态（还可刷新 %1 次）").arg(n); }

    // Read from the status service and not from the view, since the two can differ: a view opened
    // as expired keeps its texts after the status turns to banned.
    AccountStatus accountStatus() const { return harness.services.status.state(); }
};

TEST_F(InvalidAccountViewTest, TheTextsAndTheMainActionFollowTheReason) {
    InvalidAccountView* expired = open(InvalidAccountReason::expired);
    EXPECT_EQ(harness.find<QLabel>(QStringLiteral("title"))->text(), QStringLiteral("暂无可用套餐"));
    EXPECT_EQ(harness.find<QLabel>(QStringLiteral("body"))->text(),
              QStringLiteral("购买或续费套餐后即可使用，付款成功自动开通。"));
    EXPECT_EQ(expired->mainButton()->text(), QStringLiteral("购买 / 续费套餐"));
    EXPECT_EQ(expired->logoutButton()->text(), QStringLiteral("退出登录"));
    EXPECT_EQ(expired->refreshButton()->text(), refreshLabelFor(10));

    harness.signIn(AccountStatus::banned);
    // Built directly and handed to pages, without showInvalidAccount. The texts are then read
    // through the view's own accessors, so they do not depend on which page a lookup by object
    // name would search.
    auto* banned = new InvalidAccountView(harness.services, InvalidAccountReason::banned);
    harness.pages->show(banned);
    EXPECT_EQ(banned->titleText(), QStringLiteral("账户已停用"));
    EXPECT_EQ(banned->bodyText(), QStringLiteral("该账户已被停用，如有疑问请联系客服。"));
    EXPECT_EQ(banned->mainButton()->text(), QStringLiteral("访问官网"));
}

TEST_F(InvalidAccountViewTest, OpeningItStopsTheProxy) {
    open(InvalidAccountReason::expired);
    // Exactly one call: opening the page must stop the proxy and must not ask for it twice.
    EXPECT_EQ(harness.services.stopProxyCalls, 1);
}

TEST_F(InvalidAccountViewTest, TheRefreshAllowanceCountsFrom10DownTo0AndThenTheButtonIsOff) {
    InvalidAccountView* view = open(InvalidAccountReason::expired);
    harness.services.account.clientInfo = infoWith(true, false); // still no plan
    // The label is read before each press, so the first pass sees 10 and the last sees 1, whose
    // press leaves 0. The check that the button is enabled also shows that the previous fetch has
    // ended, since a fetch in progress disables it.
    for (int n = 10; n > 0; --n) {
        EXPECT_EQ(view->refreshButton()->text(), refreshLabelFor(n));
        EXPECT_TRUE(view->refreshButton()->isEnabled());
        harness.click(view->refreshButton());
    }
    EXPECT_EQ(harness.services.account.fetches, 10);
    EXPECT_EQ(view->refreshButton()->text(), refreshLabelFor(0));
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    EXPECT_TRUE(view->refreshButton()->isFaint());

    // An eleventh press does nothing.
    harness.click(view->refreshButton());
    // Pending work is run before counting, so a fetch started late by the eleventh press would
    // still be noticed.
    harness.flush();
    EXPECT_EQ(harness.services.account.fetches, 10);
    // Still inactive every time: the view stays, its texts unchanged.
    EXPECT_EQ(harness.pages->current(), view);
    EXPECT_EQ(accountStatus(), AccountStatus::expired);

    // An hour after the first refreshes the allowance is back; a new view shows it.
    harness.wallClock.advanceMillis(3600 * 1000 + 1);
    // The clock moved by 3600 * 1000 + 1 ms, one millisecond past the hour, so the exact boundary
    // is not what this checks.
    auto* fresh = new InvalidAccountView(harness.services, InvalidAccountReason::expired);
    harness.pages->show(fresh);
    EXPECT_EQ(fresh->refreshButton()->text(), refreshLabelFor(10));
}

TEST_F(InvalidAccountViewTest, ARefreshInProgressShowsASpinnerAndTakesNoSecondPress) {
    InvalidAccountView* view = open(InvalidAccountReason::expired);
    harness.services.account.clientInfo = infoWith(true, false);
    // The gate holds the fetch open, which makes the state in between observable. It must be in
    // place before the click; without it the fetch would be over by the time the spinner is
    // checked.
    harness.services.account.fetchGate.emplace();
    harness.click(view->refreshButton());
    EXPECT_TRUE(view->isRefreshing());
    EXPECT_TRUE(view->refreshButton()->isBusy());
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    EXPECT_EQ(view->refreshButton()->text(), refreshLabelFor(9)) << "a refresh counts once it starts";
    harness.click(view->refreshButton());
    // The counter already reads 1 while the gate is closed, so it counts fetches when they start.
    // A second one would show here at once.
    EXPECT_EQ(harness.services.account.fetches, 1);

    // Completing the gate releases the waiting fetch; the flush then lets the view finish its
    // refresh before the busy state is read again.
    harness.services.account.fetchGate->complete();
    harness.flush();
    EXPECT_FALSE(view->isRefreshing());
    EXPECT_FALSE(view->refreshButton()->isBusy());
    EXPECT_TRUE(view->refreshButton()->isEnabled());
}

TEST_F(InvalidAccountViewTest, ARefreshThatFindsThePlanActiveRefreshesTheSubscriptionAndGoesHome) {
    InvalidAccountView* view = open(InvalidAccountReason::expired);
    harness.services.account.clientInfo = infoWith(true, true);
    harness.click(view->refreshButton());
    harness.settle();
    EXPECT_EQ(harness.services.refreshCalls, 1);
    EXPECT_EQ(accountStatus(), AccountStatus::normal);
    EXPECT_EQ(harness.currentPageName(), QStringLiteral("home"));
    // indexOf gives -1 for an absent entry, which would also pass EXPECT_LT. The checks above on
    // refreshCalls, the status and the page cover the presence of the three steps; these two cover
    // their order.
    const QStringList& events = harness.services.events;
    EXPECT_LT(events.indexOf(QStringLiteral("refreshSubscriptionNow")),
              events.indexOf(QStringLiteral("accountStatus=normal")));
    // A status turning normal leads home by itself, as
    // TheAccountTurningNormalWhileSignedInLeadsHome shows, so the subscription has to be refreshed
    // before the status is set.
    EXPECT_LT(events.indexOf(QStringLiteral("accountStatus=normal")),
              events.indexOf(QStringLiteral("page=home")));
}

TEST_F(InvalidAccountViewTest, ARefreshThatFindsTheAccountDisabledKeepsTheExpiredView) {
    InvalidAccountView* view = open(InvalidAccountReason::expired);
    harness.services.account.clientInfo = infoWith(false, false);
    harness.click(view->refreshButton());
    // The status follows the new answer, but the view keeps the reason it was built with: same
    // object, same title, and still the purchase button.
    EXPECT_EQ(accountStatus(), AccountStatus::banned);
    EXPECT_EQ(harness.pages->current(), view);
    EXPECT_EQ(view->titleText(), QStringLiteral("暂无可用套餐"));
    EXPECT_EQ(view->mainButton()->text(), QStringLiteral("购买 / 续费套餐"));
}

TEST_F(InvalidAccountViewTest, ABannedAnswerSetsBannedAndOtherFailuresOnlyCount) {
    InvalidAccountView* view = open(InvalidAccountReason::expired);
    // A failure that says nothing about the account leaves the status alone, yet the press is
    // spent: 10 becomes 9.
    harness.services.account.clientInfoFailure =
        std::make_exception_ptr(std::runtime_error("network unreachable"));
    harness.click(view->refreshButton());
    EXPECT_EQ(accountStatus(), AccountStatus::expired);
    EXPECT_EQ(view->refreshButton()->text(), refreshLabelFor(9));
    EXPECT_FALSE(view->isRefreshing());

    // The banned error code has the same effect on the status as client information with enabled
    // set to false. This press is counted too, from 9 to 8.
    harness.services.account.clientInfoFailure = std::make_exception_ptr(
        SubscriptionException(SubscriptionErrorCode::banned, QStringLiteral("该账户已被停用")));
    harness.click(view->refreshButton());
    EXPECT_EQ(accountStatus(), AccountStatus::banned);
    EXPECT_EQ(view->refreshButton()->text(), refreshLabelFor(8));
}

// Logging out must come before the status is reset. A status that turns normal while the account
// is still signed in leads home, so the reverse order could flash the home page before the welcome
// page.
TEST_F(InvalidAccountViewTest, SigningOutSignsOutFirstAndNeverShowsTheHomeShell) {
    InvalidAccountView* view = open(InvalidAccountReason::banned);
    harness.click(view->logoutButton());
    harness.settle();

    const QStringList& events = harness.services.events;
    const qsizetype logout = events.indexOf(QStringLiteral("logout"));
    const qsizetype reset = events.indexOf(QStringLiteral("accountStatus=normal"));
    // Both entries must exist before their positions are compared, because a missing logout would
    // be -1 and count as earlier.
    ASSERT_GE(logout, 0);
    ASSERT_GE(reset, 0);
    EXPECT_LT(logout, reset) << events.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(events.contains(QStringLiteral("page=home")))
        << events.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(harness.currentPageName(), QStringLiteral("welcome"));
    // filter keeps the entries containing "page=", so the last of them is the final navigation.
    EXPECT_EQ(events.filter(QStringLiteral("page=")).last(), QStringLiteral("page=welcome"));
    // The next sign-in starts from a normal account.
    EXPECT_EQ(accountStatus(), AccountStatus::normal);
    EXPECT_EQ(harness.services.account.status(), AuthStatus::unauthenticated);
}

TEST_F(InvalidAccountViewTest, TheAccountTurningNormalWhileSignedInLeadsHome) {
    open(InvalidAccountReason::expired);
    // A paid order elsewhere refreshed the subscription.
    harness.services.status.setNormal();
    // Nothing was clicked: the page has to react to the status change itself.
    harness.settle();
    EXPECT_EQ(harness.currentPageName(), QStringLiteral("home"));
}

TEST_F(InvalidAccountViewTest, ASignOutFromElsewhereLeadsToTheWelcomePage) {
    open(InvalidAccountReason::expired);
    // Logs out through the account service, bypassing the view's own button, and waits for the
    // coroutine to end before the page is checked.
    await(harness.services.account.logout());
    harness.settle();
    EXPECT_EQ(harness.currentPageName(), QStringLiteral("welcome"));
}

TEST_F(InvalidAccountViewTest, AnotherInvalidStateKeepsTheView) {
    InvalidAccountView* view = open(InvalidAccountReason::expired);
    harness.services.status.setBanned();
    harness.settle();
    // Compared by pointer: going from expired to banned must not replace the open view with a new
    // one.
    EXPECT_EQ(harness.pages->current(), view);
}

TEST_F(InvalidAccountViewTest, TheMainActionBuysAPlanOrOpensTheWebsite) {
    InvalidAccountView* expired = open(InvalidAccountReason::expired);
    harness.click(expired->mainButton());
    EXPECT_EQ(harness.services.buyPageCalls, 1);
    EXPECT_TRUE(harness.browser.opened.isEmpty());

    // There is no second sign-in here; the page is asked for by its reason, and the main button
    // follows that reason.
    harness.pages->showInvalidAccount(InvalidAccountReason::banned);
    harness.settle();
    auto* banned = qobject_cast<InvalidAccountView*>(harness.pages->current());
    ASSERT_NE(banned, nullptr);
    harness.click(banned->mainButton());
    harness.flush();
    ASSERT_EQ(harness.browser.opened.size(), 1);
    // The rest of the address is left open; what is fixed is the tag naming the app as the source.
    EXPECT_TRUE(harness.browser.opened.first().contains(QStringLiteral("src=app_macos")));
    // Still the one call from the expired view, so the banned view's button does not also open the
    // purchase page.
    EXPECT_EQ(harness.services.buyPageCalls, 1);
}

} // namespace
} // namespace velyn::test
