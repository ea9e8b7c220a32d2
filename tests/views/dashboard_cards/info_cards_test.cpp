/*
 * Drives the strip of network, subscription and account cards by changing state in the recording
 * services and reading back what each card shows. Most expectations follow a state change
 * directly, so the cards have to react to their listeners without waiting for a timer; the
 * subscription's countdown is the exception and needs the clock. Taps go to the panel around a
 * card and come out as recorded calls, notices or opened addresses. The strip is also checked as a
 * scroll area that shares the mouse wheel with the column around it.
 */
#include "card_fixture.h"

#include "common/country_flag.h"
#include "dashboard/cards/info_cards.h"
#include "widgets/cards/tavo_card.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace velyn::test {
namespace {

class InfoCardsTest : public CardTest {
protected:
    InfoCardsScroll* make() { return place(new InfoCardsScroll(services)); }

    // The expiry is in seconds since the epoch, and 0 stands for no known expiry. The id has to
    // match the current id given to setProfiles, or the profile would not be the one shown.
    Profile subscriptionProfile(qint64 expire) {
        Profile p;
        p.id = 7;
        p.label = QStringLiteral("Velyn");
        p.url = QStringLiteral("https://example.com/sub");
        p.subscriptionInfo = SubscriptionInfo{0, 0, 0, expire};
        return p;
    }
    // Loading flag and result are replaced together, so a card doesn't see a finished check with
    // the previous result in between.
    void setDetection(bool loading, std::optional<IpInfo> ip) {
        services.container.notifier(networkDetectionProvider).setState(NetworkDetectionState{loading, ip});
    }
    // A tap on the panel around a card, away from its content's centre.
    void tapPanel(TavoCard* panel) { click(panel, panel->panelRect().topLeft() + QPoint(4, 4)); }
};

TEST_F(InfoCardsTest, TheStripHoldsItsThreeCardsInOrderNinetyPixelsHigh) {
    auto* strip = make();
    ASSERT_EQ(strip->panels().size(), 3u);
    // panelRect() is in the panel's own coordinates; adding the panel's position puts the three in
    // one system, so the gaps can be measured.
    const QRect network = strip->panels()[0]->panelRect().translated(strip->panels()[0]->pos());
    const QRect subscription = strip->panels()[1]->panelRect().translated(strip->panels()[1]->pos());
    const QRect account = strip->panels()[2]->panelRect().translated(strip->panels()[2]->pos());
    EXPECT_EQ(network.size(), QSize(180, 90));
    EXPECT_EQ(subscription.size(), QSize(160, 90));
    EXPECT_EQ(account.size(), QSize(160, 90));
    // QRect::right() is the last pixel inside, hence the extra 1: a 180 wide panel at 0 ends at
    // 179, the next starts at 192, and 192 - 179 - 1 gives 12.
    EXPECT_EQ(subscription.left() - network.right() - 1, 12);
    EXPECT_EQ(account.left() - subscription.right() - 1, 12);
    EXPECT_EQ(strip->panels()[0]->child(), strip->networkCard());
    EXPECT_EQ(strip->panels()[1]->child(), strip->subscriptionCard());
    EXPECT_EQ(strip->panels()[2]->child(), strip->accountCard());
}

TEST_F(InfoCardsTest, TheNetworkCardFollowsTheRunAndTheCheckAndATapAsksForANewCheck) {
    auto* strip = make();
    NetworkDetectionCard* card = strip->networkCard();
    // Right after start-up: stopped, a check running, nothing known.
    EXPECT_EQ(card->state().status, QStringLiteral("Disconnected"));
    EXPECT_EQ(card->state().value, QStringLiteral("..."));
    EXPECT_TRUE(card->isSpinning());

    // Started and connected while the check from start-up is still loading: this combination reads
    // as detecting, not yet as connected.
    services.setStarted(true);
    services.container.notifier(coreStatusProvider).setState(CoreStatus::connected);
    EXPECT_EQ(card->state().status, QStringLiteral("Detecting..."));
    EXPECT_EQ(card->state().tone, CardTone::blue);

    setDetection(false, IpInfo{QStringLiteral("198.51.100.4"), QStringLiteral("us")});
    EXPECT_EQ(card->state().status, QStringLiteral("Connected"));
    EXPECT_EQ(card->state().value, QStringLiteral("198.51.100.4"));
    EXPECT_EQ(card->state().flag, countryCodeToEmoji(QStringLiteral("us")));
    EXPECT_FALSE(card->isSpinning());

    // Stopped again, the last result stays on show.
    services.setStarted(false);
    // Status and tone come from the run, the address from the last check, so stopping changes the
    // first two and leaves the third.
    EXPECT_EQ(card->state().status, QStringLiteral("Disconnected"));
    EXPECT_EQ(card->state().tone, CardTone::grey);
    EXPECT_EQ(card->state().value, QStringLiteral("198.51.100.4"));

    tapPanel(strip->panels()[0]);
    // The list holds this one call, so the state changes above did not ask for a check by
    // themselves.
    EXPECT_EQ(services.calls, QStringList{QStringLiteral("addCheckIp")});
}

TEST_F(InfoCardsTest, TheSubscriptionCardShowsTheCurrentProfilesExpiryAndFollowsTheClock) {
    auto* strip = make();
    SubscriptionCard* card = strip->subscriptionCard();
    EXPECT_EQ(card->state().text, QStringLiteral("--")) << "no profile";
    EXPECT_EQ(card->renewText(), QStringLiteral("Renew →"));

    // The wall clock counts milliseconds and the expiry seconds. Eight days ahead is now + 691200,
    // which shows as 8 days in amber; one day less is already red, so the tone changes between 8
    // and 7.
    const qint64 now = wallClock.nowMillis() / 1000;
    services.setProfiles({subscriptionProfile(now + 8 * 86400)}, 7);
    EXPECT_EQ(card->state().text, QStringLiteral("8 days left"));
    EXPECT_EQ(card->state().tone, CardTone::amber);

    // A day later, the card tells by itself within a minute.
    wallClock.advanceMillis(86'400'000);
    // Moving the wall clock fires no timer. This tick lets the card's own timer run, and the card
    // then reads the new time.
    tick(60'000ms);
    EXPECT_EQ(card->state().text, QStringLiteral("7 days left"));
    EXPECT_EQ(card->state().tone, CardTone::red);

    // With an expiry of 0 the card falls back to the text it shows without a profile, rather than
    // counting from the epoch.
    services.setProfiles({subscriptionProfile(0)}, 7);
    EXPECT_EQ(card->state().text, QStringLiteral("--"));
}

TEST_F(InfoCardsTest, ATapOnTheSubscriptionCardOpensThePurchaseAddressAndRefusesOtherSchemes) {
    auto* strip = make();
    TavoCard* panel = strip->panels()[1];

    services.info.setState(ClientInfo(Json{{"buy_url", "https://shop.example.com/plans"}}));
    tapPanel(panel);
    ASSERT_EQ(browser.opened.size(), 1);
    // The card adds its own query to the address. Just the start is compared, so further
    // parameters may follow the first.
    EXPECT_TRUE(browser.opened[0].startsWith(QStringLiteral("https://shop.example.com/plans?src=app_macos")));
    EXPECT_TRUE(services.notices.isEmpty());

    // Each address here must be refused: script, local file, another program's scheme, a network
    // share, and text that is no address at all. The browser's count stays at the 1 from the
    // accepted address.
    for (const char* address : {"javascript:alert(1)", "file:///etc/passwd", "tg://resolve?domain=velyn",
                                "smb://share.example.com/x", "not an address"}) {
        services.info.setState(ClientInfo(Json{{"buy_url", address}}));
        // Cleared for each address, so the comparison below proves one notice per tap and not a
        // leftover from the round before.
        services.notices.clear();
        tapPanel(panel);
        EXPECT_EQ(browser.opened.size(), 1) << address;
        EXPECT_EQ(services.notices, QStringList{purchaseAddressRefusedText()}) << address;
    }
    // One accepted and five refused taps make 6: the services are asked each time, and the address
    // is judged after that.
    EXPECT_EQ(services.calls.count(QStringLiteral("openBuyPage")), 6);
}

TEST_F(InfoCardsTest, TheAccountCardFollowsSignInAndSignOut) {
    auto* strip = make();
    InfoCard* card = strip->accountCard();
    EXPECT_EQ(card->title(), QStringLiteral("Account"));
    EXPECT_EQ(card->value(), QStringLiteral("Not logged in"));
    // Signing in and out changes the state while the card stays in place, so it has to listen and
    // not just read once when built.
    services.signIn(QStringLiteral("someone@example.com"));
    EXPECT_EQ(card->value(), QStringLiteral("someone@example.com"));
    services.auth.setState(AuthStatus::unauthenticated);
    EXPECT_EQ(card->value(), QStringLiteral("Not logged in"));
    // The account card does nothing on a tap.
    click(strip->panels()[2]);
    EXPECT_TRUE(services.calls.isEmpty());
}

TEST_F(InfoCardsTest, ASidewaysWheelMovesTheStripAnUprightOneIsLeftToTheColumn) {
    auto* strip = make();
    QScrollBar* bar = strip->horizontalScrollBar();
    // Without a scroll range the sideways wheel could not move anything, and the last expectation
    // would fail for the wrong reason.
    ASSERT_GT(bar->maximum(), 0) << "the narrow window is narrower than the strip";
    const auto wheel = [strip](QPoint delta) {
        // The empty point is the pixel delta and the last point the angle delta, where 120 is one
        // notch of a common wheel. A scroll area gets its wheel events through the viewport, so
        // the event is sent there.
        QWheelEvent event(QPointF(50, 40), strip->mapToGlobal(QPointF(50, 40)), QPoint(), delta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip->viewport(), &event);
        return event.isAccepted();
    };
    // The upright turn has to come back unaccepted, or the column could not scroll while the
    // pointer is over the strip.
    EXPECT_FALSE(wheel(QPoint(0, -120)));
    EXPECT_EQ(bar->value(), 0);
    wheel(QPoint(-120, 0));
    EXPECT_GT(bar->value(), 0);
}

TEST_F(InfoCardsTest, TextsFollowTheLanguage) {
    auto* strip = make();
    AppLocalizations::load(MessageLocale{QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")});
    flush();
    EXPECT_EQ(strip->accountCard()->title(), appLocalizations().account());
    EXPECT_EQ(strip->accountCard()->value(), appLocalizations().notLoggedIn());
    EXPECT_EQ(strip->networkCard()->state().status, appLocalizations().disconnected());
    EXPECT_EQ(strip->subscriptionCard()->renewText(), QStringLiteral("续费 →"));
    // Guards the comparisons above: had the language not changed, both sides would be the same
    // English text and still match.
    EXPECT_NE(appLocalizations().account(), QStringLiteral("Account"));
}

} // namespace
} // namespace velyn::test
