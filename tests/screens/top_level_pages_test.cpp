/*
 * Exercises the host that holds one top-level page at a time, on a clock the tests move by hand.
 * Showing a page makes it current at once and announces the change, while a fade may still be
 * running on pictures of the pages. The replaced page is hidden immediately and deleted when
 * events are next processed, so the tests watch pages through guarded pointers and settle before
 * checking what is left. Finding the host from a widget inside or beside it is covered as well.
 */
#include "screens/screen_harness.h"

#include "common/detached.h"
#include "invalid_account_view.h"
#include "widgets/navigator.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

namespace velyn::test {
namespace {

using namespace std::chrono_literals;

// The object name lets a test recognise the page through currentPageName. The label has no parent
// until the host takes it.
QLabel* named(const QString& name) {
    auto* page = new QLabel(name);
    page->setObjectName(name);
    return page;
}

class TopLevelPagesTest : public ScreenTest {};

TEST_F(TopLevelPagesTest, ThePageIsReplacedWithAFadeAndTheOldOneGoes) {
    QSignalSpy changed(harness.pages, &TopLevelPages::pageChanged);
    QPointer<QWidget> first = named(QStringLiteral("first"));
    harness.pages->show(first);
    harness.flush();
    // The first page comes without a fade.
    EXPECT_EQ(harness.pages->transition(), nullptr);
    EXPECT_EQ(harness.pages->current(), first.data());

    QPointer<QWidget> second = named(QStringLiteral("second"));
    harness.pages->show(second);
    EXPECT_EQ(harness.pages->current(), second.data());
    ASSERT_NE(harness.pages->transition(), nullptr);
    // The old widget is already hidden here but still exists; the flush below is what lets its
    // deletion happen.
    EXPECT_FALSE(first->isVisible());
    harness.flush();
    EXPECT_TRUE(first.isNull()) << "the old page is deleted once control returns to the event loop";

    // Halfway the new page's picture is half faded in; the page itself shows at the end.
    harness.tick(150ms);
    ASSERT_NE(harness.pages->transition(), nullptr);
    // 150 ms into the fade the opacity may lie between 0.4 and 0.6, which leaves room for the
    // curve and rounding.
    EXPECT_NEAR(harness.pages->transition()->currentLook().incoming.opacity, 0.5, 0.1);
    EXPECT_FALSE(second->isVisible());
    harness.settle();
    EXPECT_EQ(harness.pages->transition(), nullptr);
    EXPECT_TRUE(second->isVisible());

    // Has to stop the test on a mismatch, because the next line reads the second entry.
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.at(1).at(0).value<QWidget*>(), second.data());
}

TEST_F(TopLevelPagesTest, ShowingThePageShownDoesNothing) {
    auto* page = named(QStringLiteral("page"));
    harness.pages->show(page);
    // Created after the first show, so it would record only a change made by the repeated page or
    // by null.
    QSignalSpy changed(harness.pages, &TopLevelPages::pageChanged);
    harness.pages->show(page);
    harness.pages->show(nullptr);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(harness.pages->current(), page);
}

TEST_F(TopLevelPagesTest, AReplacementDuringAFadeStartsFromWhatShows) {
    harness.pages->show(named(QStringLiteral("a")));
    harness.pages->show(named(QStringLiteral("b")));
    // Stops inside the fade from a to b, so c arrives while a transition is still running.
    harness.tick(100ms);
    QPointer<QWidget> c = named(QStringLiteral("c"));
    harness.pages->show(c);
    harness.settle();
    EXPECT_EQ(harness.currentPageName(), QStringLiteral("c"));
    EXPECT_TRUE(c->isVisible());
    // Three labels were shown; only c may remain a child once the fade is over.
    EXPECT_EQ(harness.pages->findChildren<QLabel*>().size(), 1) << "replaced pages are left behind";
}

TEST_F(TopLevelPagesTest, TheNamedPagesComeFromTheFactories) {
    harness.pages->showWelcome();
    EXPECT_EQ(harness.currentPageName(), QStringLiteral("welcome"));
    harness.pages->showHome();
    EXPECT_EQ(harness.currentPageName(), QStringLiteral("home"));
    harness.pages->showInvalidAccount(InvalidAccountReason::expired);
    auto* view = qobject_cast<InvalidAccountView*>(harness.pages->current());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->reason(), InvalidAccountReason::expired);
    harness.settle();
}

TEST_F(TopLevelPagesTest, AnyDescendantAndTheOverlaysPagesReachTheHost) {
    auto* page = new QWidget;
    auto* inner = new QLabel(QStringLiteral("inner"), page);
    harness.pages->show(page);
    EXPECT_EQ(TopLevelPages::of(inner), harness.pages);
    EXPECT_EQ(TopLevelPages::of(harness.pages), harness.pages);

    // A page pushed over the root view lies beside the host, in the overlay.
    auto* pushed = new QLabel(QStringLiteral("pushed"));
    // Run detached because the push finishes only when its page closes, and waiting for it here
    // would block the test.
    runDetached(BaseNavigator::push<int>(*harness.root, pushed), QStringLiteral("push"));
    harness.flush();
    EXPECT_EQ(TopLevelPages::of(pushed), harness.pages);

    // Has no parent and was never pushed, so there is no host to find.
    QLabel loose(QStringLiteral("loose"));
    EXPECT_EQ(TopLevelPages::of(&loose), nullptr);
    EXPECT_EQ(TopLevelPages::of(nullptr), nullptr);
}

TEST_F(TopLevelPagesTest, WhileHiddenThePageIsReplacedAtOnce) {
    harness.pages->show(named(QStringLiteral("a")));
    // With the root hidden there is nothing on screen to fade from, so b must take over without a
    // transition and be visible as soon as the root shows again.
    harness.root->hide();
    harness.pages->show(named(QStringLiteral("b")));
    EXPECT_EQ(harness.pages->transition(), nullptr);
    harness.root->show();
    harness.flush();
    EXPECT_TRUE(harness.pages->current()->isVisible());
}

} // namespace
} // namespace velyn::test
