/*
 * Checks the program's own scroll bar, scrolling by dragging with the mouse, and the box that
 * keeps a view at its end. The fixture shows an area 200 pixels high with content 1000 high and
 * installs the bar on it, so each test starts with plenty to scroll. A drag must scroll without
 * clicking what lies under it, and the end-following box must tell the user's scrolling from its
 * own.
 */
#include "widgets/overlay_fixture.h"

#include "widgets/drag_scroll.h"
#include "widgets/scroll.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStringListModel>
#include <QScrollBar>
#include <QWheelEvent>

namespace velyn::test {
namespace {

using std::chrono::milliseconds;

// A shown scroll area whose content can grow.
class ScrollTest : public OverlayTest {
protected:
    // The bar is installed before the area is shown, and events are processed so that its range is
    // already laid out when a test begins.
    void SetUp() override {
        OverlayTest::SetUp();
        area = new QScrollArea(view.get());
        area->setGeometry(0, 0, 300, 200);
        content = new QWidget;
        content->resize(280, 1000);
        area->setWidget(content);
        bar = CommonScrollBar::install(*area);
        area->show();
        QApplication::processEvents();
    }

    // The content keeps its place while it grows, so a view that stood at the end is no longer
    // there afterwards.
    void grow(int by) {
        content->resize(content->width(), content->height() + by);
        QApplication::processEvents();
    }

    QScrollArea* area = nullptr;
    QWidget* content = nullptr;
    CommonScrollBar* bar = nullptr;
};

TEST_F(ScrollTest, TheBarIsSixWideAndShowsItsThumbOnlyWhileScrolling) {
    EXPECT_EQ(bar->width(), 6);
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(bar->isThumbShown());
    bar->setValue(100);
    EXPECT_TRUE(bar->isThumbShown());
    // The thumb stays for 600 ms after the last movement: still shown at 599 and gone 1 ms later.
    tick(milliseconds(599));
    EXPECT_TRUE(bar->isThumbShown());
    tick(milliseconds(1));
    EXPECT_FALSE(bar->isThumbShown());
}

TEST_F(ScrollTest, AMouseDragScrollsAListAndIsNoClickButAPressInPlaceStillIs) {
    QListView list(view.get());
    QStringListModel model;
    QStringList rows;
    for (int i = 0; i < 100; ++i)
        rows << QStringLiteral("row %1").arg(i);
    model.setStringList(rows);
    list.setModel(&model);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.setGeometry(0, 0, 300, 200);
    CommonScrollBar* listBar = CommonScrollBar::install(list);
    list.show();
    QApplication::processEvents();
    QSignalSpy clicked(&list, &QAbstractItemView::clicked);

    QWidget* port = list.viewport();
    const QPoint at(100, 150);
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, at);
    // The drag comes in two moves, of 40 and then 60 pixels. The bar must end at 100, so no
    // distance may be lost while the press is being recognised as a drag.
    QTest::mouseMove(port, at - QPoint(0, 40));
    QTest::mouseMove(port, at - QPoint(0, 100));
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, at - QPoint(0, 100));
    EXPECT_EQ(listBar->value(), 100);
    EXPECT_TRUE(clicked.isEmpty());

    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, at);
    // The spy has run since before the drag, so a count of one covers both: the drag gave no click
    // and the press in place gave one.
    EXPECT_EQ(clicked.size(), 1);
    EXPECT_EQ(listBar->value(), 100);
}

TEST_F(ScrollTest, AMouseDragScrollsAPageOfWidgetsAndASidewaysStripInsideIt) {
    // A page (this fixture's area) holding a button, a selectable text and a sideways strip of cards.
    auto* button = new QPushButton(QStringLiteral("Open"), content);
    button->setGeometry(10, 20, 120, 40);
    auto* text = new QLabel(QStringLiteral("203.0.113.7"), content);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setGeometry(10, 80, 200, 30);
    auto* strip = new QScrollArea(content);
    strip->setGeometry(0, 120, 280, 60);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* cards = new QWidget;
    // The cards are 900 wide in a strip of 280 but exactly as high as it is, so the strip has a
    // sideways range and no vertical one.
    cards->resize(900, 60);
    strip->setWidget(cards);
    MouseDragScroll::install(*strip);
    // Widgets added to a parent that is already visible stay hidden until they are shown
    // themselves.
    for (QWidget* child : {static_cast<QWidget*>(button), static_cast<QWidget*>(text), static_cast<QWidget*>(strip)})
        child->show();
    QApplication::processEvents();
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QScrollBar* sideways = strip->horizontalScrollBar();
    ASSERT_EQ(strip->verticalScrollBar()->maximum(), 0) << "the strip scrolls only sideways";

    // The pointer's way is fixed on the screen while the content moves under it.
    const auto drag = [](QWidget* on, QPoint from, QPoint by) {
        const QPoint start = on->mapToGlobal(from);
        QTest::mousePress(on, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(on, on->mapFromGlobal(start + by / 3));
        QTest::mouseMove(on, on->mapFromGlobal(start + by));
        QTest::mouseRelease(on, Qt::LeftButton, Qt::NoModifier, on->mapFromGlobal(start + by));
    };
    // The last two numbers are the positions expected of the page and the strip. A drag goes to
    // the innermost area that can scroll its way, so moving up over the strip passes to the page
    // around it.
    const struct {
        const char* what;
        QWidget* on;
        QPoint by;
        int page;
        int strip;
    } cases[] = {
        {"up over a button: the page, and no click", button, {0, -60}, 60, 0},
        {"sideways over the strip: the strip", cards, {-90, 0}, 0, 90},
        {"up over the strip, which scrolls only sideways: the page", cards, {0, -30}, 30, 0},
        {"over selectable text: its own drag selects", text, {0, -60}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both bars go back to zero, so the expected numbers are absolute and do not build on the
        // case before.
        bar->setValue(0);
        sideways->setValue(0);
        drag(c.on, QPoint(30, 20), c.by);
        EXPECT_EQ(bar->value(), c.page);
        EXPECT_EQ(sideways->value(), c.strip);
    }
    EXPECT_TRUE(clicked.isEmpty());

    bar->setValue(0);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
    EXPECT_EQ(clicked.size(), 1) << "a press in place is still a click";
}

TEST_F(ScrollTest, TheBarLiesOverTheContentSoAPageKeepsItsWidthWhenItScrolls) {
    // A page as the screens build one: its content as wide as the view, scrolling or not.
    auto* page = new QScrollArea(view.get());
    page->setFrameShape(QFrame::NoFrame);
    page->setGeometry(0, 0, 300, 200);
    // The body is resized with the viewport, so a bar that took space away would show up as a
    // narrower body.
    page->setWidgetResizable(true);
    auto* body = new QWidget;
    body->setMinimumHeight(100);
    page->setWidget(body);
    CommonScrollBar::install(*page);
    page->show();
    QApplication::processEvents();
    const int before = body->width();
    EXPECT_EQ(before, 300);

    // The body is now 800 pixels higher than the view, which makes the page scroll for the first
    // time.
    body->setMinimumHeight(1000);
    QApplication::processEvents();
    ASSERT_GT(page->verticalScrollBar()->maximum(), 0);
    page->verticalScrollBar()->setValue(400);
    QApplication::processEvents();
    EXPECT_EQ(body->width(), before);
    EXPECT_EQ(page->viewport()->width(), 300);
    // The bar is still there, over the content's right edge.
    EXPECT_TRUE(page->verticalScrollBar()->isVisible());
    EXPECT_EQ(page->verticalScrollBar()->mapTo(page, QPoint(0, 0)).x(), 300 - CommonScrollBar::kThickness);
}

TEST_F(ScrollTest, DraggingTheThumbScrolls) {
    bar->setValue(0);
    // The thumb's place is known even while it is not drawn, so it can be grabbed without
    // scrolling first.
    const QRect thumb = bar->thumbRect();
    ASSERT_FALSE(thumb.isEmpty());
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, thumb.center());
    // Built by hand to carry the held left button, with local and global positions that describe
    // the same point.
    QMouseEvent move(QEvent::MouseMove, QPointF(thumb.center() + QPoint(0, 60)),
                     bar->mapToGlobal(QPointF(thumb.center() + QPoint(0, 60))), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, thumb.center() + QPoint(0, 60));
    EXPECT_GT(bar->value(), 0);
}

class ScrollToEndTest : public ScrollTest {
protected:
    void SetUp() override {
        ScrollTest::SetUp();
        // The callback stands for the user leaving the end; counting its calls shows both missing
        // and unwanted ones.
        box = new ScrollToEndBox(*area, [this] { ++cancels; });
    }
    ScrollToEndBox* box = nullptr;
    int cancels = 0;
    QList<int> data{1, 2, 3};
};

TEST_F(ScrollToEndTest, SwitchingOnScrollsToTheEndWithoutCountingAsAUserScroll) {
    // The first update only records the data while following is off, and the bar must stay at the
    // top.
    box->update(false, data);
    settle();
    EXPECT_EQ(bar->value(), 0) << "scrolled while off";
    box->update(true, data);
    settle(milliseconds(250));
    EXPECT_EQ(bar->value(), bar->maximum());
    // The box moved the bar itself, and that must not be reported as the user scrolling away.
    EXPECT_EQ(cancels, 0);
}

TEST_F(ScrollToEndTest, NewDataWhileOnAnimatesToTheEndAndTheSameDataDoesNot) {
    box->update(true, data);
    settle(milliseconds(250));
    grow(500);
    // A new list with the same numbers: the comparison is by content, so the view stays put even
    // though growing by 500 has moved the end away.
    box->update(true, QList<int>{1, 2, 3});
    QApplication::processEvents();
    EXPECT_FALSE(box->isAnimating()) << "equal data started an animation";

    box->update(true, QList<int>{1, 2, 3, 4});
    QApplication::processEvents();
    EXPECT_TRUE(box->isAnimating());
    tick(milliseconds(100));
    // Still on the way after 100 ms and at the end by 200 ms, so the move is animated and not a
    // jump.
    EXPECT_LT(bar->value(), bar->maximum());
    tick(milliseconds(100));
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(ScrollToEndTest, AUserScrollCallsOnCancelToEnd) {
    box->update(true, data);
    settle(milliseconds(250));
    // Triggering an action takes the path of the user's own input, unlike setValue, so this single
    // step up is reported once.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(cancels, 1);
}

} // namespace
} // namespace velyn::test
