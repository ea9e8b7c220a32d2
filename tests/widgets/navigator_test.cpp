/*
 * Pushes pages with BaseNavigator over the fixture's view and checks their results, their
 * transitions, who may keep them open and how they stack against a dialog. start() runs a push
 * without waiting for it, the manual clock carries the transition, and the recorded outcome is
 * read once the page has gone. Results arrive through coroutines and queued endings, so settle()
 * has to come before an outcome is read.
 */
#include "widgets/overlay_fixture.h"

#include "common/completer.h"
#include "widgets/common_dialog.h"
#include "widgets/navigator.h"

#include <QLabel>

namespace velyn::test {
namespace {

using std::chrono::milliseconds;

class NavigatorTest : public OverlayTest {
protected:
    // Null when the top layer is not a page, so it suits only tests where nothing lies over the
    // page.
    PageLayer* topPage() { return qobject_cast<PageLayer*>(host->topLayer()); }
};

TEST_F(NavigatorTest, PushYieldsWhatThePageIsPoppedWith) {
    auto* page = new QLabel(QStringLiteral("page"));
    auto outcome = start(BaseNavigator::push<int>(*view, page));
    settle();
    EXPECT_TRUE(page->isVisible());
    BaseNavigator::pop(*page, 42);
    settle();
    EXPECT_EQ(outcome->value, std::optional<int>(42));

    auto backed = start(BaseNavigator::push<int>(*view, new QLabel(QStringLiteral("page"))));
    settle();
    QTest::keyClick(topPage(), Qt::Key_Escape);
    settle();
    // A missing value alone would also fit a page that is still open; done tells the two apart.
    EXPECT_TRUE(backed->done);
    EXPECT_EQ(backed->value, std::nullopt);
}

TEST_F(NavigatorTest, TheTransitionFollowsTheLayout) {
    const struct {
        int width;
        RouteTransitionKind kind;
        milliseconds duration;
    } cases[] = {{600, RouteTransitionKind::sharedAxis, milliseconds(300)},
                 {1000, RouteTransitionKind::fade, milliseconds(200)}};
    for (const auto& c : cases) {
        // Resized before the push, because the expected kind and duration depend on the width.
        resizeView(c.width, 600);
        auto* page = new QLabel(QStringLiteral("page"));
        auto outcome = start(BaseNavigator::push<int>(*view, page));
        PageLayer* layer = topPage();
        EXPECT_EQ(layer->transitionKind(), c.kind);
        // Stops 20 ms short, at 280 of 300 ms or 180 of 200 ms; the next tick lands exactly on the
        // end.
        tick(c.duration - milliseconds(20));
        EXPECT_TRUE(layer->isTransitioning()) << c.width;
        EXPECT_FALSE(page->isVisible()) << "the live page shows during its transition";
        tick(milliseconds(20));
        EXPECT_FALSE(layer->isTransitioning()) << c.width;
        EXPECT_TRUE(page->isVisible());
        layer->dismiss();
        settle();
        EXPECT_TRUE(outcome->done);
    }
}

TEST_F(NavigatorTest, APopScopeDecidesWhetherBackLeavesThePage) {
    Completer<bool> answer;
    int asked = 0;
    auto* scope = new CommonPopScope(new QLabel(QStringLiteral("edits")), [&]() -> QCoro::Task<bool> {
        ++asked;
        co_return co_await answer;
    });
    auto outcome = start(BaseNavigator::push<int>(*view, scope));
    settle();
    QTest::keyClick(topPage(), Qt::Key_Escape);
    EXPECT_EQ(asked, 1);
    answer.complete(false);
    settle();
    EXPECT_FALSE(outcome->done) << "the page left although its scope said no";

    // A fresh completer for the second question. The scope's callback captured answer by
    // reference, so it awaits the new one.
    answer = Completer<bool>();
    QTest::keyClick(topPage(), Qt::Key_Escape);
    answer.complete(true);
    settle();
    EXPECT_TRUE(outcome->done);
    // Popping directly does not ask.
    EXPECT_EQ(asked, 2);
}

TEST_F(NavigatorTest, APagePushedWhileADialogIsOpenStaysUnderTheDialog) {
    auto dialog = start(showConfirmDialog(*host, QStringLiteral("question")));
    start(BaseNavigator::push<int>(*view, new QLabel(QStringLiteral("page"))));
    settle();
    QWidget* atCentre = host->childAt(host->rect().center());
    ASSERT_NE(atCentre, nullptr);
    EXPECT_EQ(OverlayLayer::of(atCentre)->kind(), OverlayLayer::Kind::modal);
    EXPECT_EQ(host->topLayer()->kind(), OverlayLayer::Kind::modal);
    // The dialog is still the top layer although the page was pushed after it.
    host->topLayer()->dismiss();
    settle();
    EXPECT_TRUE(dialog->done);
    EXPECT_EQ(host->topLayer()->kind(), OverlayLayer::Kind::page);
}

} // namespace
} // namespace velyn::test
