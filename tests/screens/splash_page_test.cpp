#include "screens/screen_harness.h"

#include "invalid_account_view.h"
#include "splash_page.h"
#include "state/app_state_providers.h"

#include <QAccessible>
#include <QPointer>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

class SplashPageTest : public ScreenTest {
protected:
    SplashPage* showSplash() {
        auto* splash = new SplashPage(harness.services);
        harness.pages->show(splash);
        // The first frame.
        harness.flush();
        return splash;
    }

    void setInit(bool value) { harness.services.container.notifier(initProvider).setState(value); }

    int navigations() const {
        return static_cast<int>(
            harness.services.consoleLines.filter(QStringLiteral("SplashPage._navigate")).size());
    }
    int pageChanges() const {
        return static_cast<int>(harness.services.events.filter(QStringLiteral("page=")).size());
    }
};

TEST_F(SplashPageTest, WithoutStartUpCompletingItLeavesAfterThreeSeconds) {
    QPointer<SplashPage> splash = showSplash();
    harness.tick(2999ms);
    EXPECT_EQ(harness.currentPageName(), QStringLiteral("splash"));
    EXPECT_FALSE(splash->hasNavigated());

    harness.tick(1ms);
    EXPECT_EQ(harness.currentPageName(), QStringLiteral("welcome"));
    EXPECT_TRUE(harness.services.consoleLines.contains(
        QStringLiteral("[Velyn] Splash timeout \u2014 navigating now")));
    // Not signed in yet: the sign-in state as it is at that moment.
    EXPECT_TRUE(harness.services.consoleLines.contains(
        QStringLiteral("[Velyn] SplashPage._navigate: authStatus=AuthStatus.unknown")));
    harness.settle();
    EXPECT_TRUE(splash.isNull()) << "the splash page stays after it left";
}

TEST_F(SplashPageTest, StartUpCompletingLeads300MillisecondsLater) {
    showSplash();
    harness.tick(1000ms);
    setInit(true);
    EXPECT_TRUE(harness.services.consoleLines.contains(
        QStringLiteral("[Velyn] initProvider changed: false -> true")));
    harness.tick(299ms);
    EXPECT_EQ(harness.currentPageName(), QStringLiteral("splash"));
    harness.tick(1ms);
    EXPECT_EQ(harness.currentPageName(), QStringLiteral("welcome"));

    // The 3 s timer finds the page gone (or navigated) and does nothing.
    harness.tick(3000ms);
    EXPECT_EQ(navigations(), 1);
    EXPECT_EQ(pageChanges(), 2); // the splash, then the welcome page
}

TEST_F(SplashPageTest, StartUpAlreadyCompleteWaitsForTheFirstFrameAndThen300Milliseconds) {
    setInit(true);
    auto* splash = new SplashPage(harness.services);
    EXPECT_TRUE(
        harness.services.consoleLines.contains(QStringLiteral("[Velyn] initProvider already true on build")));
    harness.pages->show(splash);
    // Time passes before the page has been drawn: nothing is scheduled yet.
    harness.clock.advance(500ms);
    EXPECT_EQ(harness.currentPageName(), QStringLiteral("splash"));

    harness.flush(); // the first frame
    harness.tick(299ms);
    EXPECT_EQ(harness.currentPageName(), QStringLiteral("splash"));
    harness.tick(1ms);
    EXPECT_EQ(harness.currentPageName(), QStringLiteral("welcome"));
    harness.tick(3000ms);
    EXPECT_EQ(navigations(), 1);
}

TEST_F(SplashPageTest, EveryTriggerEndsInOneDeparture) {
    QPointer<SplashPage> splash = showSplash();
    setInit(true);
    setInit(false);
    setInit(true);
    // Two pending departures from the two changes, one from the timer later: one navigation.
    harness.tick(400ms);
    EXPECT_EQ(navigations(), 1);
    harness.tick(3000ms);
    EXPECT_EQ(navigations(), 1);
    EXPECT_EQ(pageChanges(), 2);

    // Called again by hand on a page that has left: nothing.
    if (splash)
        splash->navigate();
    EXPECT_EQ(navigations(), 1);
}

// One harness per case (one at a time: each holds the toolkit's clock).
TEST(SplashPageTargets, TheTargetFollowsTheSignInAndAccountState) {
    const struct {
        std::optional<AccountStatus> signedInAs; // none: signed out
        QString page;
        std::optional<InvalidAccountReason> reason;
    } cases[] = {
        {std::nullopt, QStringLiteral("welcome"), std::nullopt},
        {AccountStatus::normal, QStringLiteral("home"), std::nullopt},
        {AccountStatus::banned, QStringLiteral("invalidAccount"), InvalidAccountReason::banned},
        {AccountStatus::expired, QStringLiteral("invalidAccount"), InvalidAccountReason::expired},
    };
    for (const auto& c : cases) {
        ScreenHarness h;
        if (c.signedInAs)
            h.signIn(*c.signedInAs);
        else
            h.signOut();
        h.pages->show(new SplashPage(h.services));
        h.flush();
        h.services.container.notifier(initProvider).setState(true);
        h.tick(300ms);
        EXPECT_EQ(h.currentPageName(), c.page);
        if (c.reason) {
            auto* view = qobject_cast<InvalidAccountView*>(h.pages->current());
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->reason(), *c.reason);
        }
        const QString expectedLine =
            QStringLiteral("[Velyn] SplashPage._navigate: authStatus=AuthStatus.") +
            (c.signedInAs ? QStringLiteral("authenticated") : QStringLiteral("unauthenticated"));
        EXPECT_TRUE(h.services.consoleLines.contains(expectedLine)) << c.page.toStdString();
    }
}

TEST_F(SplashPageTest, AStoredSignInWithAnExpiredAccountLeadsToTheInvalidAccountView) {
    harness.signIn(AccountStatus::expired);
    showSplash();
    // Start-up takes longer than the splash waits.
    harness.tick(3000ms);
    auto* view = qobject_cast<InvalidAccountView*>(harness.pages->current());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->reason(), InvalidAccountReason::expired);
}

TEST_F(SplashPageTest, APageOutsideAHostOrNoLongerShownNeverNavigates) {
    SplashPage loose(harness.services);
    loose.navigate();
    EXPECT_FALSE(loose.hasNavigated());

    QPointer<SplashPage> splash = showSplash();
    harness.pages->show(new QWidget); // something else replaced it
    splash->navigate();
    EXPECT_FALSE(splash->hasNavigated());
}

TEST_F(SplashPageTest, TheEntranceFadesInAndRisesOver1400Milliseconds) {
    SplashPage* splash = showSplash();
    EXPECT_DOUBLE_EQ(splash->fade(), 0.0);
    EXPECT_DOUBLE_EQ(splash->rise(), 0.0);

    harness.tick(700ms);
    EXPECT_NEAR(splash->entranceValue(), 0.5, 0.02);
    // Fade: ease-out over 0..0.55; rise: ease-out-cubic over 0.05..0.65.
    EXPECT_NEAR(splash->fade(), SplashPage::fadeAt(splash->entranceValue()), 1e-9);
    EXPECT_GT(splash->fade(), 0.9);
    EXPECT_LT(splash->rise(), 1.0);
    EXPECT_GT(splash->rise(), 0.8);

    harness.tick(700ms);
    EXPECT_DOUBLE_EQ(splash->fade(), 1.0);
    EXPECT_DOUBLE_EQ(splash->rise(), 1.0);
}

TEST(SplashPageCurves, FadeAndRiseFollowTheirIntervals) {
    EXPECT_DOUBLE_EQ(SplashPage::fadeAt(0.0), 0.0);
    EXPECT_DOUBLE_EQ(SplashPage::fadeAt(0.55), 1.0);
    EXPECT_DOUBLE_EQ(SplashPage::fadeAt(1.0), 1.0);
    EXPECT_DOUBLE_EQ(SplashPage::riseAt(0.05), 0.0);
    EXPECT_DOUBLE_EQ(SplashPage::riseAt(0.65), 1.0);
    EXPECT_GT(SplashPage::riseAt(0.35), 0.5); // ease-out: more than half the way at half the time
    EXPECT_LT(SplashPage::fadeAt(0.2), 1.0);
    EXPECT_GT(SplashPage::fadeAt(0.2), 0.2 / 0.55);
}

TEST_F(SplashPageTest, ItShowsTheProductAndItsLines) {
    EXPECT_EQ(SplashPage::topText, QStringLiteral("ENCRYPTED  \u00B7  MULTI-REGION"));
    EXPECT_EQ(SplashPage::productName, QStringLiteral("Velyn"));
    EXPECT_EQ(SplashPage::taglineLead + SplashPage::taglineEm, QStringLiteral("始终在线  稳定不掉线"));
    EXPECT_EQ(SplashPage::bottomText, QStringLiteral("正在准备安全通道"));
    SplashPage* splash = showSplash();
    harness.tick(1400ms);
    // It paints (both themes' colours come from the theme in effect) without controls of its own.
    const QImage frame = splash->grab().toImage();
    EXPECT_FALSE(frame.isNull());
    // Its one child is the progress line's place in the accessibility tree, which takes neither the focus
    // nor a tap.
    const QList<QWidget*> children = splash->findChildren<QWidget*>();
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.front()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(children.front()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The progress line is a busy progress bar named by its caption, over the line; its value is the
// indeterminate one, as the start gives no share of its work.
TEST_F(SplashPageTest, ItsProgressLineIsABusyProgressBarInTheAccessibilityTree) {
    SplashPage* splash = showSplash();
    harness.tick(1400ms);
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(splash);
    ASSERT_NE(page, nullptr);
    QAccessibleInterface* progress = nullptr;
    for (int i = 0; i < page->childCount(); ++i) {
        if (page->child(i) && page->child(i)->role() == QAccessible::ProgressBar)
            progress = page->child(i);
    }
    ASSERT_NE(progress, nullptr) << "no progress bar among the page's objects";
    EXPECT_EQ(progress->text(QAccessible::Name), SplashPage::bottomText);
    EXPECT_TRUE(progress->state().busy);
    EXPECT_FALSE(progress->state().invisible);
    QAccessibleValueInterface* value = progress->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 0.0);
    const QRect line = progress->rect();
    EXPECT_GT(line.top(), splash->mapToGlobal(QPoint(0, splash->height() / 2)).y()) << "not over the line";
}

} // namespace
} // namespace velyn::test
