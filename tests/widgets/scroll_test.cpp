#include "widgets/overlay_fixture.h"

#include "widgets/scroll.h"

#include <QScrollArea>
#include <QWheelEvent>

namespace velyn::test {
namespace {

using std::chrono::milliseconds;

// A shown scroll area whose content can grow.
class ScrollTest : public OverlayTest {
protected:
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
    tick(milliseconds(599));
    EXPECT_TRUE(bar->isThumbShown());
    tick(milliseconds(1));
    EXPECT_FALSE(bar->isThumbShown());
}

TEST_F(ScrollTest, DraggingTheThumbScrolls) {
    bar->setValue(0);
    const QRect thumb = bar->thumbRect();
    ASSERT_FALSE(thumb.isEmpty());
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, thumb.center());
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
        box = new ScrollToEndBox(*area, [this] { ++cancels; });
    }
    ScrollToEndBox* box = nullptr;
    int cancels = 0;
    QList<int> data{1, 2, 3};
};

TEST_F(ScrollToEndTest, SwitchingOnScrollsToTheEndWithoutCountingAsAUserScroll) {
    box->update(false, data);
    settle();
    EXPECT_EQ(bar->value(), 0) << "scrolled while off";
    box->update(true, data);
    settle(milliseconds(250));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(cancels, 0);
}

TEST_F(ScrollToEndTest, NewDataWhileOnAnimatesToTheEndAndTheSameDataDoesNot) {
    box->update(true, data);
    settle(milliseconds(250));
    grow(500);
    box->update(true, QList<int>{1, 2, 3});
    QApplication::processEvents();
    EXPECT_FALSE(box->isAnimating()) << "equal data started an animation";

    box->update(true, QList<int>{1, 2, 3, 4});
    QApplication::processEvents();
    EXPECT_TRUE(box->isAnimating());
    tick(milliseconds(100));
    EXPECT_LT(bar->value(), bar->maximum());
    tick(milliseconds(100));
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(ScrollToEndTest, AUserScrollCallsOnCancelToEnd) {
    box->update(true, data);
    settle(milliseconds(250));
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(cancels, 1);
}

} // namespace
} // namespace velyn::test
