/*
 * Exercises the functions that join the purchase and invitation screens to the account service. A
 * canned reply is stored under its path before the screen starts, then the harness runs pending
 * work and the recorded calls and resulting state are compared. The purchase opener yields its
 * answer through a coroutine, so its tests run it detached and read the outcome from a local.
 */
#include "screens/purchase/shop_fixture.h"
#include "screens/screen_harness.h"

#include "common/detached.h"
#include "invite/invite_program.h"
#include "invite/invite_view.h"
#include "purchase/purchase_program.h"

#include <QPointer>

namespace velyn::test {
namespace {

// The program's pages over the account service: the purchase page pushed over the root's overlay, and the
// invitation tab, both asking the account service's authenticated calls.
class ProgramWiringTest : public ScreenTest {};

TEST_F(ProgramWiringTest, ThePurchaseOpenerPushesThePageAndYieldsWhatItClosesWith) {
    harness.signIn();
    harness.services.account.apiReplies.insert("/plans", shopFixture().at("plans"));
    const auto open = purchasePageOpener(*harness.overlay, harness.services.account);
    // The outer optional says whether the coroutine finished, the inner one what it yielded:
    // closing by the button ends as a set outer holding false.
    std::optional<std::optional<bool>> result;
    // The coroutine reaches its captures through this closure, so the closure must be a named
    // local that outlives every suspension.
    const auto run = [&]() -> QCoro::Task<void> { result = co_await open(); };
    runDetached(run(), QStringLiteral("purchase"));
    harness.settle();
    EXPECT_EQ(harness.services.account.apiCalls, QStringList{"GET /plans"});
    auto* page = harness.find<PurchasePage>("purchase");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->selectedPlanId(), std::optional<Json>(1));
    harness.click(page->findChild<QWidget*>("close"));
    harness.settle();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::optional<bool>(false));
}

TEST_F(ProgramWiringTest, AnOpenerWhoseHostHasGoneYieldsNothing) {
    auto* host = new OverlayHost(*harness.root);
    const auto open = purchasePageOpener(*host, harness.services.account);
    // The host goes after the opener is made but before it is called, so the opener must notice at
    // call time.
    delete host;
    std::optional<std::optional<bool>> result;
    const auto run = [&]() -> QCoro::Task<void> { result = co_await open(); };
    runDetached(run(), QStringLiteral("purchase"));
    harness.flush();
    // Finishing with nullopt still sets the outer optional; a coroutine that never finished would
    // leave it empty.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::nullopt);
}

TEST_F(ProgramWiringTest, TheInvitationTabLoadsThroughTheAccountService) {
    harness.signIn();
    // Creating the tab is the only trigger for the load, so the reply must be in place first.
    harness.services.account.apiReplies.insert("/invite", shopFixture().at("invite"));
    std::unique_ptr<QWidget> tab(makeInviteTab(harness.services.account));
    harness.flush();
    EXPECT_EQ(harness.services.account.apiCalls, QStringList{"GET /invite"});
    auto* view = qobject_cast<InviteView*>(tab.get());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->document().has_value());
    EXPECT_EQ(view->historyLines().size(), 3);
}

} // namespace
} // namespace velyn::test
