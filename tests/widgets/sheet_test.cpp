/*
 * Opens side sheets, bottom sheets, pages and draggable sheets over a test view and checks which
 * form appears, where its panel rests and what makes it close. The tests that open one size the
 * view first, because form and geometry follow from it, then pass the show call to start, which
 * hands back an outcome. Settle or tick moves time on, after which the layer is read from the top
 * of the host. Input or a direct call then moves or closes the layer, and the outcome tells
 * whether it has finished and with which value. A sheet that is dismissed finishes with no value,
 * while a value passed to close reaches the outcome.
 */
#include "widgets/overlay_fixture.h"

#include "widgets/navigator.h"
#include "widgets/scroll.h"
#include "widgets/sheets.h"

#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QWheelEvent>

namespace velyn::test {
namespace {

using std::chrono::milliseconds;

// Adds to the overlay fixture a builder that reports its form, and a ready-made draggable list for
// the wheel and mouse tests, so both start from the same geometry.
class SheetTest : public OverlayTest {
protected:
    // A builder that records the form it was asked for.
    SheetBuilder recording(std::optional<SheetType>& type) {
        // The reference is kept until the builder runs, so the caller's optional must live that
        // long. It stays empty if the builder is never called, which makes a later comparison with
        // a form fail.
        return [&type](SheetType t) {
            type = t;
            auto* body = new QLabel(QStringLiteral("body"));
            body->setMinimumHeight(100);
            return new AdaptiveSheetScaffold(t, body, QStringLiteral("Title"));
        };
    }
    // Null when the top layer is of another kind, for instance a page, so callers check it before
    // use.
    ModalLayer* topModal() { return qobject_cast<ModalLayer*>(host->topLayer()); }

    // A draggable sheet over a 1000 × 1000 view holding a list of 200 nodes that scrolls by pixel.
    struct DraggableList {
        // Tells whether the sheet has finished and with which value; the layer pointer must not be
        // followed once the sheet has closed.
        std::shared_ptr<Outcome<QString>> outcome;
        DraggableSheetLayer* layer = nullptr;
        QListView* list = nullptr;
    };
    DraggableList openDraggableList() {
        // With a view 1000 high, one percent of its height is 10 pixels: the 70 % opening height
        // is 700 and the bounds of 40 % and 90 % are 400 and 900.
        resizeView(1000, 1000);
        QStringList rows;
        for (int i = 0; i < 200; ++i)
            rows << QStringLiteral("node %1").arg(i);
        model.setStringList(rows);
        DraggableList opened;
        // The builder stores the list in the local result through a reference, so it has to run
        // before this function returns.
        opened.outcome = start(showDraggableSheet<QString>(*view, [this, &opened](DraggableSheetLayer&) {
            opened.list = new QListView;
            opened.list->setModel(&model);
            // Scrolling by pixel makes the scroll bar's value a distance in pixels, so it can be
            // added to the change in the sheet's height. Scrolling by item would count rows
            // instead.
            opened.list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            CommonScrollBar::install(*opened.list);
            return opened.list;
        }));
        settle();
        opened.layer = qobject_cast<DraggableSheetLayer*>(host->topLayer());
        return opened;
    }

    // A view does not own its model, so the model is a member and outlasts the call that opens the
    // list.
    QStringListModel model;
};

TEST_F(SheetTest, ShowSheetIsABottomSheetInTheNarrowLayoutAndASideSheetOtherwise) {
    const struct {
        int width;
        SheetType type;
    } cases[] = {{600, SheetType::bottomSheet}, {601, SheetType::sideSheet}, {1400, SheetType::sideSheet}};
    // The widths 600 and 601 pin the limit: 600 still counts as narrow, one pixel more gives the
    // side sheet.
    for (const auto& c : cases) {
        resizeView(c.width, 800);
        std::optional<SheetType> built;
        auto outcome = start(showSheet<QString>(*view, recording(built)));
        settle();
        EXPECT_EQ(built, c.type) << c.width;
        ModalLayer* layer = topModal();
        ASSERT_NE(layer, nullptr);
        const QRect panel = layer->content()->geometry();
        if (c.type == SheetType::sideSheet) {
            EXPECT_TRUE(qobject_cast<SideSheetLayer*>(layer));
            EXPECT_EQ(panel.width(), std::min(360, c.width)) << c.width;
            // QRect::right() is left + width - 1, hence the + 1 to get the edge itself; bottom()
            // works the same way below.
            EXPECT_EQ(panel.right() + 1, c.width) << "the panel does not rest against the right edge";
            EXPECT_TRUE(layer->hasBlurredBackdrop());
            EXPECT_EQ(layer->barrierColour(), QColor::fromRgba(0x8A000000));
        } else {
            EXPECT_TRUE(qobject_cast<BottomSheetLayer*>(layer));
            // A bottom sheet takes at most 9/16 of the view's height, here 450 of 800.
            EXPECT_LE(panel.height(), 800 * 9 / 16);
            EXPECT_EQ(panel.bottom() + 1, 800);
        }
        // This corner is on the barrier in both forms: a side sheet 360 wide starts at x = 241 in
        // the narrowest case, and a bottom sheet at most 450 high starts at y = 350 or lower.
        tapOverlay(QPoint(2, 2));
        settle();
        EXPECT_TRUE(outcome->done) << c.width;
        EXPECT_EQ(outcome->value, std::nullopt) << "a barrier tap gave a value";
    }
}

TEST_F(SheetTest, TheSideSheetSlidesInOver300MsAndOutOver200Ms) {
    resizeView(1000, 700);
    std::optional<SheetType> built;
    auto outcome = start(showSheet<QString>(*view, recording(built)));
    auto* layer = qobject_cast<SideSheetLayer*>(host->topLayer());
    // No settle comes before this, so the slide is caught at half of its 300 ms. The panel's left
    // edge travels from 1000 to 640 and has to be strictly between the two.
    tick(milliseconds(150));
    EXPECT_GT(layer->panel()->x(), 1000 - 360) << "already in after half the time";
    EXPECT_LT(layer->panel()->x(), 1000);
    tick(milliseconds(150));
    EXPECT_EQ(layer->panel()->x(), 1000 - 360);
    QTest::keyClick(layer, Qt::Key_Escape);
    // One millisecond short of the 200 ms the sheet is still on its way out, and the outcome must
    // wait for the end of the slide; the next millisecond completes it.
    tick(milliseconds(199));
    EXPECT_FALSE(outcome->done);
    settle(milliseconds(1));
    EXPECT_TRUE(outcome->done);
}

TEST_F(SheetTest, ShowExtendPicksAPageOrASideSheetAndHonoursTheBlurSetting) {
    const struct {
        int width;
        // As the cases show, the second flag asks for a page even in a wide view, and a narrow
        // view gives a page without it. The first flag decides the blur, which is checked only
        // where a side sheet opens.
        ExtendProps props;
        SheetType type;
        bool blur;
    } cases[] = {
        {500, {true, false}, SheetType::page, false},
        {1000, {true, true}, SheetType::page, false},
        {1000, {true, false}, SheetType::sideSheet, true},
        {1000, {false, false}, SheetType::sideSheet, false},
    };
    for (const auto& c : cases) {
        resizeView(c.width, 700);
        std::optional<SheetType> built;
        auto outcome = start(showExtend<QString>(*view, recording(built), c.props));
        settle();
        EXPECT_EQ(built, c.type) << c.width;
        OverlayLayer* layer = host->topLayer();
        if (c.type == SheetType::page) {
            EXPECT_TRUE(qobject_cast<PageLayer*>(layer));
        } else {
            EXPECT_EQ(qobject_cast<ModalLayer*>(layer)->hasBlurredBackdrop(), c.blur) << c.width;
        }
        // Closing with a value, unlike a dismissal, must carry that value through to the typed
        // outcome, for a page as well as for a side sheet.
        layer->close(QStringLiteral("done"));
        settle();
        EXPECT_EQ(outcome->value, std::optional<QString>(QStringLiteral("done")));
    }
}

TEST_F(SheetTest, ABottomSheetSetToCloseOnAPullFollowsTheDragAndClosesPastAQuarterOfItsHeight) {
    const struct {
        bool pullDownToClose;
        int pull; // the sheet is 200 high: a quarter is 50
        int followed;
        bool closes;
    } cases[] = {
        {false, 80, 0, false},
        {true, 40, 40, false},
        {true, 60, 60, true},
    };
    for (const auto& c : cases) {
        resizeView(600, 800);
        auto* content = new QWidget;
        content->setMinimumHeight(200);
        BottomSheetProps props;
        props.pullDownToClose = c.pullDownToClose;
        // The call itself is untyped; resultAs gives it the QString result that the outcome is
        // compared with.
        auto outcome = start(resultAs<QString>(showModalBottomSheetAny(*view, content, props)));
        settle();
        auto* layer = qobject_cast<BottomSheetLayer*>(host->topLayer());
        ASSERT_NE(layer, nullptr);
        QWidget* panel = layer->panel();
        // The sheet's top is at 800 - 200 = 600. The checks below add the pull to that number, so
        // the case stops here if the start is different.
        ASSERT_EQ(panel->geometry(), QRect(0, 600, 600, 200));

        const QPoint at(300, 100);
        QTest::mousePress(panel, Qt::LeftButton, {}, at);
        QTest::mouseMove(panel, at + QPoint(0, c.pull));
        EXPECT_EQ(panel->y(), 600 + c.followed) << c.pullDownToClose << " " << c.pull;
        // The point is local to the panel, which may have moved. After a pull of 60 the panel is
        // at y = 660, so local y = 100 is screen y = 760, the place the move had reached: 600 +
        // 100 + 60.
        QTest::mouseRelease(panel, Qt::LeftButton, {}, at);
        settle();
        EXPECT_EQ(outcome->done, c.closes) << c.pullDownToClose << " " << c.pull;
        if (!c.closes) {
            EXPECT_EQ(panel->y(), 600) << "let go short of a close, the sheet springs back";
            // A sheet that stayed open is dismissed by hand, so the next case starts without it
            // and the check for an empty value holds on both ways out.
            layer->dismiss();
            settle();
        }
        EXPECT_EQ(outcome->value, std::nullopt);
    }
}

TEST_F(SheetTest, TheDraggableSheetOpensAt70PercentAndStaysWithinItsBounds) {
    resizeView(1000, 1000);
    QWidget* content = nullptr;
    auto outcome = start(showDraggableSheet<QString>(*view, [&content](DraggableSheetLayer&) {
        content = new QLabel(QStringLiteral("content"));
        return content;
    }));
    settle();
    auto* layer = qobject_cast<DraggableSheetLayer*>(host->topLayer());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->panel()->height(), 700);
    // A negative distance raises the sheet. 700 + 500 would be 1200, so it stops at 900; the 900
    // back down would leave 0, so it stops at 400. Overshooting the lower bound through dragBy
    // does not close it, as the outcome shows further down.
    layer->dragBy(-500);
    EXPECT_EQ(layer->panel()->height(), 900);
    layer->dragBy(900);
    EXPECT_EQ(layer->panel()->height(), 400);

    // A tap on the content keeps it; a tap above it closes it.
    QTest::mouseClick(content, Qt::LeftButton);
    // At its lowest the sheet covers y = 600 to 1000, so y = 700 is on the sheet and y = 100 is on
    // the barrier above it.
    tapOverlay(QPoint(500, 700));
    settle();
    EXPECT_FALSE(outcome->done);
    tapOverlay(QPoint(500, 100));
    settle();
    EXPECT_TRUE(outcome->done);
}

TEST_F(SheetTest, TheDraggableSheetAndItsListHandTheWheelToEachOther) {
    const auto [outcome, layer, list] = openDraggableList();
    ASSERT_NE(layer, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    // Sends one wheel turn to the middle of the list. The pixel delta is left empty, so only the
    // angle counts, and 120 units come out as 60 pixels of movement. The global position is worked
    // out anew for each turn because the sheet moves the list.
    const auto wheel = [&](int angle) {
        const QPoint at = list->viewport()->rect().center();
        QWheelEvent event(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &event);
    };

    // Towards the end: the sheet rises to 90 % first, the list stays; then the list scrolls.
    wheel(-120);
    EXPECT_EQ(layer->panel()->height(), 760);
    EXPECT_EQ(bar->value(), 0);
    wheel(-240);
    // Two turns of 120 pixels follow the first 60: the sheet goes from 760 to 880, then takes 20
    // more to reach 900, and the remaining 100 scroll the list.
    wheel(-240);
    EXPECT_EQ(layer->panel()->height(), 900);
    EXPECT_EQ(bar->value(), 100) << "what the sheet did not take scrolls the list";

    // Back towards the start: the list first, then the sheet down to 40 %, and pulled on, it closes.
    for (int turns = 0; bar->value() > 0 && turns < 50; ++turns) {
        wheel(240);
        EXPECT_EQ(layer->panel()->height(), 900);
    }
    EXPECT_EQ(bar->value(), 0);
    for (int i = 0; i < 4; ++i)
        wheel(240);
    // Four turns of 120 pixels lower the sheet by 480, from 900 to 420.
    EXPECT_EQ(layer->panel()->height(), 420);
    // This is 30 pixels: 20 bring the sheet to its lowest height and 10 go past it, too little to
    // close. The larger turn after it does close the sheet.
    wheel(60);
    EXPECT_EQ(layer->panel()->height(), 400);
    EXPECT_FALSE(layer->isClosing()) << "a little past the lowest extent is not yet a close";
    wheel(240);
    settle();
    EXPECT_TRUE(outcome->done);
    EXPECT_EQ(outcome->value, std::nullopt);
}

TEST_F(SheetTest, AMouseDragOnTheDraggableSheetsListMovesTheSheetFirstAndThenTheList) {
    const auto [outcome, layer, list] = openDraggableList();
    ASSERT_NE(layer, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    // The pointer's way is fixed on the screen while the sheet and its list move under it.
    QWidget* port = list->viewport();
    const QPoint start = port->mapToGlobal(QPoint(100, 200));
    QPoint at = start;
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, port->mapFromGlobal(at));
    // Steps are added up in screen coordinates and mapped back into the viewport for each move.
    // Fixed local points would drift along with the sheet and give wrong distances.
    const auto moveBy = [&](int dy) {
        at += QPoint(0, dy);
        QTest::mouseMove(port, port->mapFromGlobal(at));
    };

    // Up: the sheet rises from 70 % to 90 % first, the list stays; then the list scrolls.
    moveBy(-60);
    EXPECT_EQ(layer->panel()->height(), 760);
    EXPECT_EQ(bar->value(), 0);
    // Of the 240 pixels the sheet takes 140, from 760 to 900, and the list gets the other 100.
    moveBy(-240);
    EXPECT_EQ(layer->panel()->height(), 900);
    EXPECT_EQ(bar->value(), 100) << "what the sheet did not take scrolls the list";

    // Down: the list back to its start first, then the sheet down to 40 %.
    moveBy(100);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(layer->panel()->height(), 900);
    // With the list back at its start the whole 480 goes to the sheet, 900 - 480 = 420. That is
    // above the lowest height, so letting go leaves it open.
    moveBy(480);
    EXPECT_EQ(layer->panel()->height(), 420);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, port->mapFromGlobal(at));
    settle();
    EXPECT_FALSE(outcome->done);
}

TEST_F(SheetTest, TheScaffoldShowsTheHeaderOfItsForm) {
    const struct {
        SheetType type;
        bool close, back, handle;
    } cases[] = {
        {SheetType::bottomSheet, false, false, true},
        {SheetType::sideSheet, true, false, false},
        {SheetType::page, false, true, false},
    };
    for (const auto& c : cases) {
        AdaptiveSheetScaffold scaffold(c.type, new QWidget, QStringLiteral("Title"));
        scaffold.resize(360, 400);
        // A form without a button gives a null pointer rather than a hidden button.
        EXPECT_EQ(scaffold.closeButton() != nullptr, c.close);
        EXPECT_EQ(scaffold.backButton() != nullptr, c.back);
        EXPECT_EQ(scaffold.hasDragHandle(), c.handle);
        if (c.handle) {
            // The handle is centred in the width set above: (360 - 32) / 2 = 164.
            EXPECT_EQ(scaffold.dragHandleRect(), QRect((360 - 32) / 2, 16, 32, 4));
            EXPECT_TRUE(scaffold.titleLabel()->alignment() & Qt::AlignHCenter);
        }
    }
}

TEST_F(SheetTest, TheCloseButtonOfASideSheetDismissesIt) {
    resizeView(1000, 700);
    std::optional<SheetType> built;
    auto outcome = start(showSheet<QString>(*view, recording(built)));
    settle();
    // The scaffold that the builder made is found by searching the layer's children, so the click
    // goes through the real close button and not through a call on the layer.
    auto* scaffold = host->topLayer()->findChild<AdaptiveSheetScaffold*>();
    QTest::mouseClick(scaffold->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(outcome->done);
    EXPECT_EQ(outcome->value, std::nullopt);
}

} // namespace
} // namespace velyn::test
