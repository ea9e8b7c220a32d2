#include "widgets/overlay_fixture.h"

#include "widgets/common_dialog.h"
#include "widgets/navigator.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velyn::test {
namespace {

// What a page that has come in covers is hidden for real, from the eye, the keyboard and the accessibility
// tree alike, and shows again as soon as the page starts to go (its closing transition draws it).
class OverlayCoverTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        auto* layout = new QVBoxLayout(view.get());
        below = new QPushButton(QStringLiteral("below"), view.get());
        layout->addWidget(below);
        flush();
    }

    bool belowShows() const {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(below);
        return below->isVisible() && face && !face->state().invisible;
    }

    QPushButton* below = nullptr;
};

TEST_F(OverlayCoverTest, APageThatHasComeInHidesWhatItCoversUntilItStartsToGo) {
    auto* page = new QLabel(QStringLiteral("page"));
    auto outcome = start(BaseNavigator::push<int>(*view, page));
    EXPECT_TRUE(belowShows()) << "covered before the page came in";
    settle();
    EXPECT_FALSE(belowShows());
    EXPECT_TRUE(host->coversView());

    // A dialog over the page covers nothing more and shows the page under its barrier.
    start(showCommonDialog<int>(*host, new CommonDialog(QStringLiteral("Title"), new QLabel(QStringLiteral("body")))));
    settle();
    EXPECT_FALSE(belowShows());
    EXPECT_TRUE(page->isVisible());
    host->topLayer()->dismiss();
    settle();

    host->topLayer()->dismiss();
    EXPECT_TRUE(belowShows()) << "hidden while the page goes";
    settle();
    EXPECT_TRUE(outcome->done);
    EXPECT_TRUE(belowShows());
    EXPECT_FALSE(host->coversView());
}

TEST_F(OverlayCoverTest, APageUnderAnotherIsHiddenAndWhatItsOwnerHidItLeavesHidden) {
    auto* hiddenByOwner = new QLabel(QStringLiteral("hidden"), view.get());
    hiddenByOwner->hide();
    auto* first = new QLabel(QStringLiteral("first"));
    start(BaseNavigator::push<int>(*view, first));
    settle();
    auto* second = new QLabel(QStringLiteral("second"));
    start(BaseNavigator::push<int>(*view, second));
    settle();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());

    host->discardLayers();
    flush();
    EXPECT_TRUE(belowShows());
    EXPECT_FALSE(hiddenByOwner->isVisible()) << "shown by the host although its owner hid it";
}

} // namespace
} // namespace velyn::test
