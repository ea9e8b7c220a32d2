/*
 * Checks the frame that a scaffold puts around a page: keyword chips, bar actions and their gaps,
 * the floating button, where titles start and the loading line. Most tests build a page inside the
 * fixture's view, flush so that deferred work and layout are done, and then compare geometry or
 * what the page's callbacks were told. Time-dependent parts move with the fixture's ticks, and
 * user input is sent as real Qt events so that it can be told from changes made by the program.
 */
#include "common/detached.h"
#include "list_item_fixture.h"
#include "widgets/cards/common_chip.h"
#include "widgets/navigator.h"
#include "widgets/scaffold/app_bar_button.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scaffold/loading_line.h"
#include "widgets/scaffold/scaffold_app_bar.h"
#include "widgets/scaffold/scaffold_style.h"
#include "widgets/sheets.h"

#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace velyn {
namespace {

class ScaffoldFrameTest : public test::PageElementTest {
protected:
    // The page becomes a child of the view, which then owns it. It is sized to the view by hand
    // because it is not pushed through the navigator.
    CommonScaffold* showPage(QWidget* body, CommonScaffold::Options options) {
        auto* page = new CommonScaffold(body, std::move(options), view.get());
        page->resize(view->size());
        page->show();
        return page;
    }

    // Looks at visibility as well as existence, so a chip that is hidden but not yet deleted is
    // not counted.
    static QList<CommonChip*> chipsOf(const CommonScaffold& page) {
        QList<CommonChip*> shown;
        for (CommonChip* chip : page.keywordRow()->findChildren<CommonChip*>())
            if (chip->isVisible())
                shown.append(chip);
        return shown;
    }
};

TEST_F(ScaffoldFrameTest, KeywordsAreChipsWithoutDuplicatesAndThePageHearsAfterTheFrame) {
    QList<QStringList> heard;
    CommonScaffold::Options options;
    options.title = QStringLiteral("Requests");
    // The callback is told the full list each time, not the single keyword that changed, so every
    // entry in heard is a complete snapshot.
    options.onKeywordsUpdate = [&heard](const QStringList& keywords) { heard.append(keywords); };
    CommonScaffold* page = showPage(new QWidget, std::move(options));
    EXPECT_TRUE(heard.isEmpty());
    flush();
    EXPECT_EQ(heard, (QList<QStringList>{{}})) << "the first frame tells the empty list";
    EXPECT_FALSE(page->keywordRow()->isVisible());

    const QString a = QStringLiteral("example.com");
    const QString b = QStringLiteral("DIRECT");
    // Goes in through the body, the way a page's own content finds its scaffold. The next line
    // adds the same keyword straight to the page, and the two must count as one.
    CommonScaffold::of(page->body())->addKeyword(a);
    page->addKeyword(a);
    page->addKeyword(b);
    EXPECT_EQ(heard.size(), 1) << "not before the end of the frame";
    flush();
    EXPECT_EQ(heard.last(), (QStringList{a, b}));
    EXPECT_EQ(heard.size(), 2) << "one call for the whole frame";
    EXPECT_TRUE(page->keywordRow()->isVisible());
    QList<CommonChip*> chips = chipsOf(*page);
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0]->label(), a);
    EXPECT_EQ(chips[0]->type(), ChipType::delete_);

    // The click has to hit the delete mark, so its position is taken from the chip and not
    // guessed.
    QTest::mouseClick(chips[0], Qt::LeftButton, {}, chips[0]->deleteMarkRect().center());
    flush();
    EXPECT_EQ(page->keywords(), QStringList{b});
    EXPECT_EQ(heard.last(), QStringList{b});
    // The chips are fetched again because the earlier list may hold a pointer to the one just
    // removed.
    chips = chipsOf(*page);
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips[0]->label(), b);
}

// The result alternates actions and spacers, so three actions give six widgets with gaps of 4, 4
// and 8 pixels. With no actions the closing 8-pixel gap is still there.
TEST(GenActions, PutsFourPixelsBetweenAndEightAfterTheLast) {
    const QList<QWidget*> none = genActions({});
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0]->width(), 8);
    qDeleteAll(none);

    QWidget a, b, c;
    const QList<QWidget*> laidOut = genActions({&a, &b, &c});
    ASSERT_EQ(laidOut.size(), 6);
    EXPECT_EQ(laidOut[0], &a);
    EXPECT_EQ(laidOut[1]->width(), 4);
    EXPECT_EQ(laidOut[2], &b);
    EXPECT_EQ(laidOut[3]->width(), 4);
    EXPECT_EQ(laidOut[4], &c);
    EXPECT_EQ(laidOut[5]->width(), 8);
    // The odd places hold the spacers, which the caller has to delete; the even ones are the
    // labels' neighbours on the stack and must not be deleted.
    for (int gap : {1, 3, 5})
        delete laidOut[gap];
}

TEST_F(ScaffoldFrameTest, TheBarEndsWithItsGapAndSetActionsReplacesTheOldOnes) {
    CommonScaffold* page = showPage(new QWidget, {.title = QStringLiteral("Settings")});
    flush();
    // A QPointer turns null when its widget is deleted, which lets the end of the test see whether
    // the page destroyed the old action.
    QPointer<QWidget> first = new QWidget;
    first->setFixedSize(40, 40);
    page->setActions({first.data()});
    flush();
    ASSERT_TRUE(first);
    // The action's right edge sits 8 pixels before the bar's end.
    const QPoint end = first->mapTo(page, QPoint(first->width(), 0));
    EXPECT_EQ(page->width() - end.x(), 8);

    page->setActions({new QWidget});
    // No flush comes before this check, so the old action has to be gone by the time setActions
    // returns.
    EXPECT_FALSE(first) << "replaced actions are deleted";
}

TEST_F(ScaffoldFrameTest, TheFloatingButtonFollowsTheUsersScrollDirectionOnly) {
    auto* list = new QScrollArea;
    auto* content = new QWidget;
    content->setMinimumHeight(3000);
    list->setWidget(content);
    auto* fab = new QWidget;
    fab->setFixedSize(56, 56);
    CommonScaffold* page = showPage(list, {.title = QStringLiteral("Profiles"), .floatingActionButton = fab});
    flush();
    QList<bool> told;
    QObject::connect(page, &CommonScaffold::fabExtendedChanged, page,
                     [&told](bool extended) { told.append(extended); });
    EXPECT_TRUE(page->fabExtended());
    // QRect's bottomRight is the last pixel inside the rectangle, so one is added on both axes to
    // get the true edge, 16 pixels from the page's corner.
    EXPECT_EQ(fab->geometry().bottomRight() + QPoint(1, 1), QPoint(page->width() - 16, page->height() - 16));

    // A negative angle scrolls towards the end of the list, a positive one back to the start.
    const auto wheel = [list](int angle) {
        const QPointF at(10, 10);
        QWheelEvent event(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &event);
    };
    wheel(-120);
    EXPECT_FALSE(page->fabExtended()) << "towards the end";
    wheel(-120);
    wheel(120);
    EXPECT_TRUE(page->fabExtended()) << "towards the start";
    // Three wheel turns give two signals, because the second turn in the same direction does not
    // change the state.
    EXPECT_EQ(told, (QList<bool>{false, true}));

    list->verticalScrollBar()->setValue(1000);
    list->verticalScrollBar()->setValue(10);
    EXPECT_TRUE(page->fabExtended()) << "a program moving the list is not the user";
    // A key press on the scroll bar does count as the user. The list stands at 10, so a page down
    // has room to move and the button folds.
    QTest::keyClick(list->verticalScrollBar(), Qt::Key_PageDown);
    EXPECT_FALSE(page->fabExtended());
}

TEST_F(ScaffoldFrameTest, TheLastRowOfAListScrollsClearOfTheFloatingButton) {
    // Many rows (the bar already moves) and a few rows that fit but reach under the button.
    for (const int rows : {60, 9}) {
        SCOPED_TRACE(rows);
        auto* list = new QListView;
        // Scrolling by pixels lets the list stop exactly where the last row clears the button,
        // which whole-row steps could miss.
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        QStringList lines;
        for (int i = 0; i < rows; ++i)
            lines << QStringLiteral("line %1").arg(i);
        auto* model = new QStringListModel(lines, list);
        list->setModel(model);
        auto* fab = new QWidget;
        fab->setFixedSize(56, 56);
        CommonScaffold* page = showPage(list, {.title = QStringLiteral("Lines"), .floatingActionButton = fab});
        flush();
        // Nine rows would fit in this height with about 20 pixels to spare, so the scroll range
        // can only come from the room kept for the button. The button's top is 16 + 56 = 72 pixels
        // above the page's bottom, so the last row does start beneath it.
        if (rows < 20) {
            // The page just tall enough for the rows, and 20 pixels more.
            const int listTop = list->mapTo(page, QPoint()).y();
            page->resize(page->width(), listTop + rows * list->visualRect(model->index(0)).height() + 20);
            flush();
            ASSERT_EQ(list->verticalScrollBar()->maximum() > 0, true) << "the room under the button";
        }
        const QRect lastRow = list->visualRect(model->index(rows - 1));
        ASSERT_GT(list->viewport()->mapTo(page, lastRow.bottomLeft()).y(), fab->geometry().top())
            << "the case must start with the last row under the button";

        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        const QRect scrolled = list->visualRect(model->index(rows - 1));
        EXPECT_LE(list->viewport()->mapTo(page, scrolled.bottomLeft()).y(), fab->geometry().top());

        // Rows added later keep the room.
        model->insertRows(rows, 5);
        flush();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        // Five rows were appended, so the last index is rows + 4; with 9 rows that is 13 of 0 to
        // 13.
        const QRect grown = list->visualRect(model->index(rows + 4));
        EXPECT_LE(list->viewport()->mapTo(page, grown.bottomLeft()).y(), fab->geometry().top());
        // The view would otherwise keep this page next to the one of the following pass.
        delete page;
    }
}

TEST_F(ScaffoldFrameTest, EveryBarStartsItsTitleAtOnePlace) {
    // With motion off, the pushed page stands at its final place when the title is measured.
    motion::setEnabled(false);
    // Measures from the label's contents and not its frame, so that bars with different label
    // margins can still be compared by where the text area begins.
    const auto titleStart = [](const QWidget* bar, const QLabel* title) {
        return title->mapTo(bar, QPoint(title->contentsRect().left(), 0)).x();
    };
    // A pushed page: its bar has the back button.
    auto* page = new CommonScaffold(new QWidget, {.title = QStringLiteral("Application")});
    // The navigator's task lasts as long as the page is open, so it is left running and not
    // awaited.
    runDetached(BaseNavigator::pushAny(*view, page), QStringLiteral("page"));
    flush();
    ScaffoldAppBar* bar = page->builtAppBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->backButton()->isVisible());
    const int pageStart = titleStart(bar, bar->findChild<QLabel*>(QStringLiteral("title")));
    EXPECT_EQ(pageStart, ScaffoldStyle::titleStartWithLeading);

    // The same content as a page, as a side sheet (close button at the end) and as a tab's own page.
    const struct {
        SheetType type;
        int start;
    } sheets[] = {{SheetType::page, ScaffoldStyle::titleStartWithLeading},
                  {SheetType::sideSheet, ScaffoldStyle::titleStartWithoutLeading}};
    for (const auto& c : sheets) {
        AdaptiveSheetScaffold sheet(c.type, new QWidget, QStringLiteral("Connection details"));
        sheet.resize(360, 400);
        sheet.show();
        flush();
        EXPECT_EQ(titleStart(&sheet, sheet.titleLabel()), c.start) << int(c.type);
    }
    // This page is never pushed, so it has no back button and its title starts at the place
    // without a leading widget.
    CommonScaffold tab(new QWidget, {.title = QStringLiteral("Settings")});
    tab.resize(360, 400);
    tab.show();
    flush();
    EXPECT_EQ(titleStart(tab.builtAppBar(), tab.builtAppBar()->findChild<QLabel*>(QStringLiteral("title"))),
              ScaffoldStyle::titleStartWithoutLeading);
    motion::setEnabled(true);
}

TEST_F(ScaffoldFrameTest, TheLoadingLineSweepsOnlyWhileLoading) {
    CommonScaffold* page = showPage(new QWidget, {.title = QStringLiteral("Plans"), .isLoading = true});
    flush();
    // The line is kept for the page's whole life and only hidden, so this pointer is still used
    // after loading ends.
    LoadingLine* line = page->loadingLine();
    EXPECT_TRUE(page->isLoading());
    EXPECT_TRUE(line->isVisible());
    tick(std::chrono::milliseconds(100));
    EXPECT_TRUE(line->isSweeping());
    EXPECT_EQ(line->geometry().bottom() + 1, 56) << "over the bar's bottom edge";
    // By now 2100 ms have passed, so a line that swept once and stopped would be caught.
    tick(std::chrono::milliseconds(2000));
    EXPECT_TRUE(line->isSweeping()) << "a sweep starts over while loading";

    page->setLoading(false);
    EXPECT_FALSE(line->isVisible());
    // The line hides at once, but the sweep is checked after one more tick, so an animation that
    // kept running unseen would show up.
    tick(std::chrono::milliseconds(100));
    EXPECT_FALSE(line->isSweeping());
}

} // namespace
} // namespace velyn
