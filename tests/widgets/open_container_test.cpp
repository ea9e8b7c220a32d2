/*
 * Checks the container transform: a row in a scrolled list grows into a page, and the page shrinks
 * back into the row and hands over its result. The first test takes the timing sequence alone,
 * without widgets. The others open the container by click or call, find its layer after a flush,
 * step the clock to look at the motion part way, and settle to see the end state. The row's face,
 * the list below and the collected results show whether everything came back.
 */
#include "list_item_fixture.h"
#include "widgets/navigator.h"
#include "widgets/open_container/open_container.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velyn {
namespace {

TEST(FlippableTweenSequence, RunsByWeightAndMirrorsTheTimingWhenFlipped) {
    // Each entry is a begin value, an end value and a weight, and the weights share out the time.
    // This one holds 0 until 0.2, rises to 1 by 0.4 and stays there, so at 0.3 it is (0.3 - 0.2) /
    // 0.2 = 0.5.
    const FlippableTweenSequence open({{0.0, 0.0, 0.2}, {0.0, 1.0, 0.2}, {1.0, 1.0, 0.6}});
    struct Case {
        qreal t;
        qreal forward;
        qreal flipped;
    };
    // The flipped column equals 1 - forward(1 - t): it still runs from 0 to 1, but rises between
    // 0.6 and 0.8. At 0.7 that gives 1 - forward(0.3) = 0.5.
    const Case cases[] = {
        {0.0, 0.0, 0.0}, {0.1, 0.0, 0.0}, {0.3, 0.5, 0.0}, {0.5, 1.0, 0.0},
        {0.7, 1.0, 0.5}, {0.9, 1.0, 1.0}, {1.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(open.at(c.t), c.forward, 1e-9);
        EXPECT_NEAR(open.flipped().at(c.t), c.flipped, 1e-9);
    }
    // Compares addresses, not values: flipped() has to return a reference to the same object on
    // both calls.
    EXPECT_EQ(&open.flipped(), &open.flipped()) << "built once";
}

// A list of rows in the view; the middle one opens a page by the container transform.
class OpenContainerTest : public test::PageElementTest {
protected:
    void SetUp() override {
        PageElementTest::SetUp();
        list = new QScrollArea(view.get());
        list->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setSpacing(0);
        for (int i = 0; i < 20; ++i) {
            auto* face = new QLabel(QStringLiteral("row %1").arg(i));
            face->setFixedHeight(56);
            if (i != 3) {
                column->addWidget(face);
                continue;
            }
            OpenContainer::Options options;
            // Keeps the page the builder makes in a QPointer, so a test can pop it, and the
            // pointer turns null once the page is deleted.
            options.openFaceBuilder = [this] {
                page = new QLabel(QStringLiteral("page"));
                return page.data();
            };
            options.onResult = [this](std::optional<std::any> result) { results.append(resultAs(result)); };
            container = new OpenContainer(face, std::move(options));
            column->addWidget(container);
        }
        list->setWidget(content);
        list->resize(view->size());
        list->show();
        flush();
    }

    // A missing result and an empty std::any both become nullopt. A value of a type other than int
    // makes any_cast throw.
    static std::optional<int> resultAs(const std::optional<std::any>& result) {
        if (!result || !result->has_value())
            return std::nullopt;
        return std::any_cast<int>(*result);
    }

    // The row's present rectangle in the view's coordinates, the same ones the layer's rectangles
    // are compared in. It changes when the list scrolls, so tests take it at the moment they need.
    QRectF containerInView() const {
        return {QPointF(container->mapTo(view.get(), QPoint(0, 0))), QSizeF(container->size())};
    }

    QPointer<QScrollArea> list;
    QPointer<OpenContainer> container;
    QPointer<QWidget> page;
    // Gathers results in a list instead of keeping the last one, so a result delivered twice fails
    // the comparison.
    QList<std::optional<int>> results;
};

TEST_F(OpenContainerTest, GrowsFromTheRowToTheWholeAreaWhileThePageFadesIn) {
    // Measured before the click, as the place the growth has to start from.
    const QRectF row = containerInView();
    QTest::mouseClick(container, Qt::LeftButton, {}, container->rect().center());
    flush();
    OpenContainerLayer* layer = container->layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->beginRect(), row);
    // The clock has not moved yet, so the container still lies exactly on the row.
    EXPECT_EQ(layer->containerRect(), row);
    EXPECT_TRUE(layer->isTransitioning());
    EXPECT_FALSE(container->closedFace()->isVisible()) << "an empty placeholder in the row's place";
    // The container keeps the row's size while its face is hidden, so the rows below do not move
    // up.
    EXPECT_EQ(container->size(), row.size().toSize());

    tick(std::chrono::milliseconds(48));
    EXPECT_EQ(layer->openOpacity(), 0.0) << "the page is invisible for the first fifth";
    tick(std::chrono::milliseconds(100));
    const QRectF midway = layer->containerRect();
    EXPECT_GT(midway.height(), row.height());
    EXPECT_LT(midway.height(), view->height());
    EXPECT_GT(layer->openOpacity(), 0.0);

    settle();
    EXPECT_FALSE(layer->isTransitioning());
    EXPECT_EQ(layer->containerRect(), QRectF(view->rect()));
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(container->closedFace()->isVisible());
    container->open(); // a second open while up does nothing
    EXPECT_EQ(host->layers().size(), 1);
}

TEST_F(OpenContainerTest, ClosesIntoWhereverTheRowIsAfterThePopAndDeliversTheResult) {
    container->open();
    settle();
    OpenContainerLayer* layer = container->layer();
    ASSERT_NE(layer, nullptr);

    // The list scrolled while the page was up.
    list->verticalScrollBar()->setValue(100);
    // Three rows of 56 lie above this one, so its top is at least 168 down the content and stays
    // below the viewport's top after scrolling by 100.
    const QRectF moved = containerInView();
    BaseNavigator::pop(*page, 42);
    EXPECT_NE(layer->beginRect(), moved) << "measured again only after a frame";
    flush();
    EXPECT_EQ(layer->beginRect(), moved);
    // The opening had run to its end, so this is an ordinary close and not a reversal; the next
    // test has the other case.
    EXPECT_FALSE(layer->transitionWasInterrupted());
    // Backwards the page stays opaque until the value falls below 0.8.
    tick(std::chrono::milliseconds(30));
    // The flipped sequence in the first test has the same shape: it is 1 from 0.8 upwards.
    EXPECT_EQ(layer->openOpacity(), 1.0);

    settle();
    EXPECT_EQ(results, (QList<std::optional<int>>{42}));
    EXPECT_TRUE(container->closedFace()->isVisible());
    EXPECT_EQ(host->topLayer(), nullptr);
}

TEST_F(OpenContainerTest, AnOpeningReversedHalfWayRunsBackAlongItsOwnPath) {
    container->open();
    flush();
    OpenContainerLayer* layer = container->layer();
    tick(std::chrono::milliseconds(150));
    const QRectF before = layer->containerRect();
    // Going back in the middle of the opening turns the running transition round instead of
    // starting a new close.
    host->topLayer()->handleBack();
    EXPECT_TRUE(layer->transitionWasInterrupted());
    tick(std::chrono::milliseconds(16));
    const QRectF after = layer->containerRect();
    // One 16 ms frame later the height may not have grown, and may have shrunk by less than 60; a
    // jump to another path would break one of the two.
    EXPECT_LE(after.height(), before.height());
    EXPECT_GT(after.height(), before.height() - 60) << "no jump when turning back";
    settle();
    EXPECT_EQ(results, (QList<std::optional<int>>{std::nullopt}));
    EXPECT_TRUE(container->closedFace()->isVisible());
}

// Once open, the page covers the view as a pushed page does: what lies under it is hidden for real, from
// the keyboard and the accessibility tree alike, until the page starts to go; the closing motion grows back
// into the row, which shows again.
TEST_F(OpenContainerTest, TheOpenPageHidesWhatItCoversUntilItStartsToGo) {
    // Asks the widget and its accessible interface separately, so both have to agree that it
    // shows.
    const auto shows = [](QWidget* widget) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return widget->isVisible() && face && !face->state().invisible;
    };
    container->open();
    flush();
    EXPECT_TRUE(shows(list)) << "drawn by the container while it grows";
    settle();
    ASSERT_TRUE(page->isVisible());
    EXPECT_FALSE(shows(list));
    EXPECT_TRUE(host->coversView());

    BaseNavigator::pop(*page, 7);
    // Checked straight after the pop, with no flush or tick in between: the list has to be back
    // before the closing motion draws its first frame.
    EXPECT_TRUE(shows(list)) << "hidden while the page goes";
    settle();
    EXPECT_EQ(results, (QList<std::optional<int>>{7}));
    EXPECT_TRUE(shows(list));
    EXPECT_TRUE(container->closedFace()->isVisible());
    EXPECT_FALSE(host->coversView());
}

TEST_F(OpenContainerTest, TheRowComesBackWhenItsLayerGoesWithoutClosing) {
    container->open();
    settle();
    ASSERT_FALSE(container->closedFace()->isVisible());
    // Deletes the layer without a pop or dismiss. The container still has to bring the row back
    // and report once, with no value.
    delete container->layer();
    flush();
    EXPECT_TRUE(container->closedFace()->isVisible());
    EXPECT_EQ(results, (QList<std::optional<int>>{std::nullopt}));
}

} // namespace
} // namespace velyn
