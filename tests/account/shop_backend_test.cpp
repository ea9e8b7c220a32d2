#include "fake_backend.h"
#include "fakes.h"
#include "support/account_service_rig.h"
#include "support/async.h"

#include <gtest/gtest.h>

// The stand-in backend's shop, through the account service's authenticated calls: the plans, an order
// that stays pending for the fixture's number of checks and is then paid, the invitation document and the
// withdrawal.

namespace velyn {
namespace {

TEST(ShopBackend, PlansOrdersInvitationAndWithdrawalComeFromTheFixture) {
    test::FakeBackend backend;
    test::MemoryStringPreferences preferences;
    MemoryCredentialStore credentials;
    test::AccountRig rig({backend.origin()}, preferences, credentials);
    test::await(rig.service.login(QStringLiteral("demo@velyn.example"), QStringLiteral("velyn-demo")));

    const Json plans = test::await(rig.service.clientApi("GET", QStringLiteral("/plans")));
    EXPECT_EQ(plans["plans"].size(), 2u);
    EXPECT_EQ(plans["methods"].size(), 3u);
    EXPECT_EQ(plans["current_plan_id"], 1);

    const Json order = test::await(rig.service.clientApi(
        "POST", QStringLiteral("/order"), Json{{"plan_id", 1}, {"period", "year"}, {"method", "alipay"}}));
    EXPECT_EQ(order["order_no"], "V2026/0001");
    EXPECT_EQ(order["pay_url"], (backend.origin() + QStringLiteral("/pay/V2026-0001")).toStdString());
    EXPECT_FALSE(order.contains("paid_after_checks"));
    // Priced as ordered: the year's ¥199 plus the 0.6 % fee, in whole cents.
    EXPECT_EQ(order["amount"], "200.19");
    EXPECT_EQ(order["pay_label"], "支付宝");
    for (const bool paid : {false, false, true}) {
        const Json status =
            test::await(rig.service.clientApi("GET", orderPath(QStringLiteral("V2026/0001"))));
        EXPECT_EQ(status["paid"], paid);
    }
    // A new order starts unpaid again.
    test::await(rig.service.clientApi("POST", QStringLiteral("/order"), Json{{"plan_id", 2}}));
    EXPECT_EQ(test::await(rig.service.clientApi("GET", orderPath(QStringLiteral("V2026/0001"))))["paid"],
              false);

    const Json invite = test::await(rig.service.clientApi("GET", QStringLiteral("/invite")));
    EXPECT_EQ(invite["enabled"], true);
    EXPECT_EQ(invite["web_url"], (backend.origin() + QStringLiteral("/invite")).toStdString());
    const Json withdrawn =
        test::await(rig.service.clientApi("POST", QStringLiteral("/invite/withdraw"),
                                          Json{{"amount", "50"}, {"method", ""}, {"account", "a"}}));
    EXPECT_EQ(withdrawn["message"], "提现申请已提交，1-3 个工作日到账");
}

} // namespace
} // namespace velyn
