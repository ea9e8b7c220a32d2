/*
 * Checks which addresses reach the browser and when the app's own purchase page is used instead.
 * The fixture puts a recording browser in place of the real one, so each opened address can be
 * compared as text. Signed out, buying leads to a web address with the tracking parameters added;
 * signed in, it pushes a page whose answer decides whether a message is shown and the subscription
 * refreshed.
 */
#include "account/endpoints.h"
#include "account/web_links.h"
#include "fake_backend.h"
#include "fakes.h"
#include "support/async.h"

#include <gtest/gtest.h>

namespace velyn {
namespace {

class RecordingBrowser final : public BrowserOpener {
public:
    // Fully encoded, so percent escapes stay visible to the comparison.
    void open(const QUrl& address) override { opened << address.toString(QUrl::FullyEncoded); }
    QStringList opened;
};

class FakePurchaseHost final : public PurchaseHost {
public:
    bool hasRootNavigator() const override { return navigator; }
    QCoro::Task<std::optional<bool>> pushPurchasePage() override {
        ++pushes;
        co_return answer;
    }
    void showBottomMessage(const QString& text, std::chrono::milliseconds duration) override {
        messages << text;
        lastDuration = duration;
    }
    QCoro::Task<void> refreshSubscriptionNow() override {
        ++refreshes;
        co_return;
    }

    bool navigator = true;
    // What the purchase page hands back: true is a paid order, and unset brings no refresh.
    std::optional<bool> answer;
    int pushes = 0;
    int refreshes = 0;
    QStringList messages;
    std::chrono::milliseconds lastDuration{0};
};

class WebLinksTest : public ::testing::Test {
protected:
    WebLinksTest() { setBrowserOpener(&browser); }
    // The opener is held as a plain pointer outside the fixture. It is cleared here, before the
    // browser member is destroyed, so nothing is left pointing at it.
    ~WebLinksTest() override { setBrowserOpener(nullptr); }

    RecordingBrowser browser;
    FakePurchaseHost host;
    test::FakeAuthService account;
    const QString tracking = "src=app_macos&utm_source=app&utm_medium=client&utm_campaign=macos";
};

TEST_F(WebLinksTest, SitePagesOpenWithTheTrackingParameters) {
    test::await(openRegisterPage());
    test::await(openSiteHome());
    // The query has to come before "#plans"; placed after it, the parameters would belong to the
    // fragment and never be sent to the site.
    EXPECT_EQ(browser.opened,
              QStringList({siteOrigin() + "/?" + tracking + "#plans", siteOrigin() + "/?" + tracking}));
}

TEST_F(WebLinksTest, OnlyWebAddressesAreOpened) {
    test::AccountLogCapture log;
    // A local file, a script, a custom scheme and a text with no scheme are each refused with an
    // exception before the browser is reached.
    for (const char* link :
         {"file:///etc/passwd", "javascript:alert(1)", "velyn://install-config?url=x", "not a link"})
        EXPECT_THROW(test::await(openWeb(link)), InvalidAddressError) << link;
    EXPECT_TRUE(browser.opened.isEmpty());
    // The log names the scheme and nothing more of the link, since the rest may be private.
    EXPECT_TRUE(log.contains("refused a link with the scheme \"file\""));
    EXPECT_FALSE(log.contains("passwd"));
}

TEST_F(WebLinksTest, SignedOutTheBuyPageIsTheSitesPurchaseAddress) {
    account.signedIn = false;
    // Without client info the site's own plans page is used; a buy_url in it takes that page's
    // place.
    test::await(openBuyPage(host, account, std::nullopt));
    test::await(openBuyPage(host, account, ClientInfo(Json{{"buy_url", "https://shop.example/buy"}})));
    EXPECT_EQ(host.pushes, 0);
    EXPECT_EQ(browser.opened, QStringList({siteOrigin() + "/user/plans?" + tracking,
                                           "https://shop.example/buy?" + tracking}));

    // A configured buy_url passes the same scheme check as other links.
    EXPECT_THROW(test::await(openBuyPage(host, account, ClientInfo(Json{{"buy_url", "file:///x"}}))),
                 InvalidAddressError);
}

TEST_F(WebLinksTest, APaidOrderShowsTheMessageAndRefreshesTheSubscription) {
    host.answer = true;
    test::await(openBuyPage(host, account, std::nullopt));
    EXPECT_EQ(host.messages, QStringList{"付款成功，套餐已开通，正在更新节点…"});
    EXPECT_EQ(host.lastDuration, std::chrono::seconds(4));
    EXPECT_EQ(host.refreshes, 1);

    // The counters carry on from the first purchase: two pushes but still one refresh.
    host.answer = std::nullopt;
    test::await(openBuyPage(host, account, std::nullopt));
    EXPECT_EQ(host.pushes, 2);
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_TRUE(browser.opened.isEmpty());
}

} // namespace
} // namespace velyn
