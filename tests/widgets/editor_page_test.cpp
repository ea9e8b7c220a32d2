/*
 * Plays a user's part on a real editor page: the navigator pushes it over a root view, mouse and
 * key events go to its list, and leaving it yields an outcome to compare. The fixture keeps the
 * state container for selections, the host for root dialogs and the page opened last. A test calls
 * openList or openMap first, because the other helpers find the list, the app bar and the model
 * through that page. Helpers that click or press keys settle afterwards, so checks see the
 * finished state, while the drag tests advance time themselves to look at moments in between.
 */
#include "widgets/overlay_fixture.h"

#include "application.h"
#include "editor_selection.h"
#include "state/state_container.h"
#include "widgets/common_dialog.h"
#include "widgets/editors/compact_button.h"
#include "widgets/editors/editor_list_view.h"
#include "widgets/editors/editor_page.h"
#include "widgets/empty/null_status.h"
#include "widgets/input_dialog.h"
#include "widgets/motion/proxy_decorator.h"
#include "widgets/navigator.h"
#include "widgets/overlay_button.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scroll.h"

#include <QLabel>

namespace velyn::test {
namespace {

using std::chrono::milliseconds;

QStringList pageTexts(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

MapInputPage::Result hosts() {
    MapInputPage::Result map;
    map.insert(QStringLiteral("a.lan"), QStringLiteral("10.0.0.1"));
    map.insert(QStringLiteral("b.lan"), QStringLiteral("10.0.0.2"));
    map.insert(QStringLiteral("c.lan"), QStringLiteral("10.0.0.3"));
    return map;
}

// An editor page pushed over the root view, with the root view's dialogs.
class EditorPageTest : public OverlayTest {
protected:
    // The message host is built on the overlay host, which the base class has to set up first.
    void SetUp() override {
        OverlayTest::SetUp();
        messages = std::make_unique<RootMessageHost>(*host);
    }
    // The pages go (with the view) before the state their selections live in.
    void TearDown() override {
        OverlayTest::TearDown();
        messages.reset();
    }

    // Pushes the page and waits until it has settled. The returned outcome is shared with the
    // pending push: done turns true when the page is left, and value then holds the collection it
    // gave back.
    template <typename Page> std::shared_ptr<Outcome<typename Page::Result>> open(Page* opened) {
        page = opened;
        auto outcome = start(BaseNavigator::push<typename Page::Result>(*view, opened));
        settle();
        return outcome;
    }
    // Each page gets a selection store of its own, though all of them live in the one container.
    std::shared_ptr<Outcome<QStringList>> openList(const QStringList& items) {
        return open(new ListInputPage(std::make_unique<ProviderSelection>(container),
                                      QStringLiteral("Bypass domain"), items));
    }
    std::shared_ptr<Outcome<MapInputPage::Result>> openMap() {
        return open(new MapInputPage(std::make_unique<ProviderSelection>(container), QStringLiteral("Hosts"),
                                     hosts()));
    }

    EditorListView* list() const { return page->listView(); }
    // The cast is unchecked, so this may be called only while a page from openList is open.
    ListEditorModel& listModel() const { return static_cast<ListInputPage*>(page)->model(); }
    QWidget* viewport() const { return list()->viewport(); }

    // The app bar's buttons, left to right.
    QStringList actions() const {
        // findChildren also returns hidden buttons, so the comparisons hold only if buttons that
        // are not offered are really gone from the bar.
        QStringList names;
        for (const CompactButton* button : page->scaffold()->findChildren<CompactButton*>())
            names.append(button->objectName());
        return names;
    }
    void clickAction(const QString& name) {
        auto* button = page->scaffold()->findChild<CompactButton*>(name);
        // A failed assertion returns from this helper alone; the calling test carries on after it.
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // The rectangle is in viewport coordinates and changes with scrolling and with the rows'
    // movement during a drag, so it has to be asked for again after either.
    QRect rowRect(int row) const { return list()->visualRect(list()->model()->index(row, 0)); }
    // The delegate's own layout gives the position, so the click follows the check box if the
    // row's look changes.
    QPoint checkBoxOf(int row) const {
        const QModelIndex index = list()->model()->index(row, 0);
        return EditorRowDelegate::lookOf(index).checkBoxRect(rowRect(row)).center().toPoint();
    }
    // Hits the row a quarter of its width left of the centre: in a row 400 pixels wide, 100 pixels
    // from its left edge.
    void tapRow(int row) { tapAt(rowRect(row).center() - QPoint(rowRect(row).width() / 4, 0)); }
    void tapAt(QPoint at) {
        QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }
    // Keys go to the list view, even the Escape that is meant to leave the page.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(list(), Qt::Key(key), modifiers);
        settle();
    }

    // Returns null when there is no modal layer on top and also when the top layer holds something
    // other than a CommonDialog. Tests use the null result to show that no dialog is open.
    CommonDialog* openDialog() const {
        auto* layer = qobject_cast<ModalLayer*>(host->topLayer());
        return layer ? qobject_cast<CommonDialog*>(layer->content()) : nullptr;
    }
    // Needs an open dialog, so tests check openDialog() or open one themselves before they get
    // here.
    OutlinedField* field(const char* name) const {
        return openDialog()->findChild<OutlinedField*>(QString::fromUtf8(name));
    }
    // Selecting everything first makes the typed text replace the old: typing "b" over "a" gives
    // "b", not "ab". Nothing is settled here; the press that follows does that.
    void type(const char* name, const QString& text) {
        QPlainTextEdit* editor = field(name)->editor();
        editor->selectAll();
        QTest::keyClicks(editor, text);
    }
    // Presses a dialog's button by its text (the confirmation's "Confirm"/"Cancel", the add dialog's
    // "Confirm").
    void press(const QString& text) {
        ASSERT_NE(openDialog(), nullptr);
        for (OverlayButton* button : openDialog()->findChildren<OverlayButton*>()) {
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                settle();
                // The loop must end here, because settling may have destroyed the dialog together
                // with the buttons still to be visited.
                return;
            }
        }
        FAIL() << "no button " << text.toStdString();
    }
    // Closes the dialog through its layer without pressing a button, which is a different path
    // from "Cancel".
    void dismissDialog() {
        ASSERT_NE(openDialog(), nullptr);
        host->topLayer()->dismiss();
        settle();
    }

    ProviderContainer container;
    std::unique_ptr<RootMessageHost> messages;
    // Set by open and not cleared when the page is left. The page is deleted after it is popped,
    // so the pointer is good only until then.
    EditorPage* page = nullptr;
};

TEST_F(EditorPageTest, BackClearsASelectionFirstAndThenLeavesWithTheList) {
    auto outcome = openList(pageTexts({"a", "b", "c"}));
    tapAt(checkBoxOf(1));
    EXPECT_TRUE(page->core().isSelecting());

    // With a selection present, the first Escape is spent on clearing it, and the page stays open.
    key(Qt::Key_Escape);
    EXPECT_FALSE(outcome->done) << "back with a selection left the page";
    EXPECT_FALSE(page->core().isSelecting());

    key(Qt::Key_Escape);
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->value, std::optional<QStringList>(pageTexts({"a", "b", "c"})))
        << "leaving without changes still gives the collection back";
}

TEST_F(EditorPageTest, ALongPressDragsARowAndTheMapComesBackInListOrder) {
    auto outcome = openMap();
    const int top = rowRect(0).top();
    const int height = rowRect(0).height();
    const QPoint grab = rowRect(0).center();
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, grab);
    // Stops one millisecond short of the long press, so the next tick of one millisecond must be
    // the one that starts the drag.
    tick(EditorListView::kLongPress - milliseconds(1));
    EXPECT_EQ(list()->draggedRow(), -1) << "dragging before the long press is over";
    tick(milliseconds(1));
    ASSERT_EQ(list()->draggedRow(), 0);
    tick(EditorListView::kLift);
    // The scale is checked after the whole lift time, when the animation has reached its end.
    EXPECT_DOUBLE_EQ(motion::proxyDecoratorScale(list()->lift()), 1.02);

    // Below the third row: the rows passed make room, and the row lands at index 2.
    const QPoint below = grab + QPoint(0, 2 * height + height / 2);
    QTest::mouseMove(viewport(), below);
    // The pointer is two and a half rows below the first row's centre, which is the third row's
    // lower edge. The drop position is the index the row ends up at, here 2; the model's reorder
    // would call the same place gap 3.
    EXPECT_EQ(list()->dropPosition(), 2);
    EXPECT_GT(rowRect(1).top(), top) << "the rows jumped instead of moving";
    // Once the shift time is over, rows 1 and 2 have each moved up by one height and fill the
    // space the dragged row left.
    tick(EditorListView::kShift);
    EXPECT_EQ(rowRect(1).top(), top);
    EXPECT_EQ(rowRect(2).top(), top + height);
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, below);
    settle();
    EXPECT_EQ(list()->draggedRow(), -1);
    EXPECT_EQ(list()->currentIndex().row(), 2) << "the moved row stays current";
    // A finished drag counts as a change, which is what brings the reset button in.
    EXPECT_EQ(actions(), pageTexts({"reset", "add"}));

    key(Qt::Key_Escape);
    ASSERT_TRUE(outcome->done && outcome->value);
    EXPECT_EQ(outcome->value->keys(), pageTexts({"b.lan", "c.lan", "a.lan"}));
    EXPECT_EQ(outcome->value->value(QStringLiteral("a.lan")),
              std::optional<QString>(QStringLiteral("10.0.0.1")));
}

TEST_F(EditorPageTest, WhileSelectingATapSelectsAndTheBarOffersDeleteAndSelectAll) {
    openList(pageTexts({"a", "b", "c", "d"}));
    EXPECT_EQ(actions(), pageTexts({"add"}));

    tapAt(checkBoxOf(0));
    EXPECT_EQ(actions(), pageTexts({"delete", "selectAll"}));
    // Row 2 is hit away from its check box centre, yet it joins the selection because "a" is
    // already selected.
    tapRow(2);
    EXPECT_EQ(openDialog(), nullptr) << "a tap while selecting opened the editor";
    EXPECT_EQ(page->core().selection(), QSet<QString>({QStringLiteral("a"), QStringLiteral("c")}));

    clickAction(QStringLiteral("selectAll"));
    EXPECT_EQ(page->core().selection().size(), 4);
    // All four rows are selected by now, so the same button clears the selection and the bar
    // returns to its normal buttons.
    clickAction(QStringLiteral("selectAll"));
    EXPECT_FALSE(page->core().isSelecting());
    EXPECT_EQ(actions(), pageTexts({"add"}));

    // Rows 1 and 3 are "b" and "d", so deleting them leaves "a" and "c", and row 1 is then "c".
    tapAt(checkBoxOf(1));
    tapAt(checkBoxOf(3));
    clickAction(QStringLiteral("delete"));
    EXPECT_EQ(listModel().items(), pageTexts({"a", "c"}));
    EXPECT_FALSE(page->core().isSelecting());
    EXPECT_EQ(actions(), pageTexts({"reset", "add"}));

    tapRow(1);
    ASSERT_NE(openDialog(), nullptr) << "a tap outside selection mode edits the row";
    EXPECT_EQ(openDialog()->title(), QStringLiteral("Edit"));
    EXPECT_EQ(field("value")->text(), QStringLiteral("c"));
    dismissDialog();
    EXPECT_EQ(listModel().items(), pageTexts({"a", "c"})) << "a dismissed dialog changed the list";
}

// An edit confirmed unchanged keeps the list as it was, but replaces the map's entry with a new one.
TEST_F(EditorPageTest, AnUnchangedEditOffersResetInTheMapOnly) {
    // Each case opens its page, confirms the edit of row 1 without typing, and compares the
    // buttons the bar offers afterwards.
    const struct {
        const char* kind;
        bool isMap;
        QStringList actionsAfter;
    } cases[] = {{"list", false, pageTexts({"add"})}, {"map", true, pageTexts({"reset", "add"})}};
    for (const auto& c : cases) {
        if (c.isMap)
            openMap();
        else
            openList(pageTexts({"a.lan", "b.lan"}));
        tapRow(1);
        ASSERT_NE(openDialog(), nullptr) << c.kind;
        press(QStringLiteral("Confirm"));
        EXPECT_EQ(openDialog(), nullptr) << c.kind;
        EXPECT_EQ(actions(), c.actionsAfter) << c.kind;
        // Leaves the page so that the next case starts from the root view instead of stacking a
        // second page on this one.
        key(Qt::Key_Escape);
    }
}

TEST_F(EditorPageTest, ResetRestoresOnlyAfterAConfirmation) {
    openList(pageTexts({"a", "b"}));
    // Reset is offered only for a changed list, so a row is deleted first.
    tapAt(checkBoxOf(0));
    clickAction(QStringLiteral("delete"));
    ASSERT_EQ(actions(), pageTexts({"reset", "add"}));

    clickAction(QStringLiteral("reset"));
    ASSERT_NE(openDialog(), nullptr);
    // The question is one of several possible labels in the dialog, so all the texts are collected
    // and printed together on failure.
    QStringList shown;
    for (const QLabel* label : openDialog()->findChildren<QLabel*>())
        shown.append(label->text());
    EXPECT_TRUE(
        shown.contains(QStringLiteral("The current page has changes. Are you sure you want to reset?")))
        << shown.join(QStringLiteral(" | ")).toStdString();
    press(QStringLiteral("Cancel"));
    EXPECT_EQ(listModel().items(), pageTexts({"b"}));

    // Dismissing the dialog without an answer must count as a refusal, just as "Cancel" did.
    clickAction(QStringLiteral("reset"));
    dismissDialog();
    EXPECT_EQ(listModel().items(), pageTexts({"b"}));

    clickAction(QStringLiteral("reset"));
    press(QStringLiteral("Confirm"));
    EXPECT_EQ(listModel().items(), pageTexts({"a", "b"}));
    EXPECT_EQ(actions(), pageTexts({"add"})) << "the reset button stays after a reset";
}

TEST_F(EditorPageTest, AnEmptyListShowsTheEmptyStateUntilSomethingIsAdded) {
    openList({});
    EXPECT_TRUE(page->showsEmptyState());
    EXPECT_EQ(page->emptyState()->label(), QStringLiteral("No data"));

    clickAction(QStringLiteral("add"));
    EXPECT_EQ(openDialog()->title(), QStringLiteral("Add"));
    type("value", QStringLiteral("a"));
    press(QStringLiteral("Confirm"));
    EXPECT_FALSE(page->showsEmptyState());

    // The second "a" is refused: the dialog stays open and shows the error on its field.
    clickAction(QStringLiteral("add"));
    type("value", QStringLiteral("a"));
    press(QStringLiteral("Confirm"));
    ASSERT_NE(openDialog(), nullptr) << "a value already in the list was taken";
    EXPECT_EQ(field("value")->errorText(),
              std::optional<QString>(QStringLiteral("Current Value already exists")));
    // Typing replaces the refused text in the dialog that is still open, so this confirmation adds
    // "b".
    type("value", QStringLiteral("b"));
    press(QStringLiteral("Confirm"));
    EXPECT_EQ(listModel().items(), pageTexts({"a", "b"}));

    clickAction(QStringLiteral("add"));
    dismissDialog();
    // Home makes the first row current and Space selects it, which brings the selectAll button
    // into the bar. With one of two rows selected, that button selects the rest instead of
    // clearing.
    key(Qt::Key_Home);
    key(Qt::Key_Space);
    clickAction(QStringLiteral("selectAll"));
    key(Qt::Key_Delete);
    EXPECT_TRUE(page->showsEmptyState());
}

TEST_F(EditorPageTest, TheKeyboardMovesTogglesEditsDeletesAndReorders) {
    openList(pageTexts({"a", "b", "c", "d"}));
    list()->setCurrentIndex(list()->model()->index(0, 0));
    key(Qt::Key_Down);
    EXPECT_EQ(list()->currentIndex().row(), 1);

    key(Qt::Key_Return);
    ASSERT_NE(openDialog(), nullptr);
    EXPECT_EQ(field("value")->text(), QStringLiteral("b"));
    dismissDialog();

    // Space toggles the current row without moving it, so Down is needed between the two to select
    // both "b" and "c".
    key(Qt::Key_Space);
    key(Qt::Key_Down);
    key(Qt::Key_Space);
    EXPECT_EQ(page->core().selection(), QSet<QString>({QStringLiteral("b"), QStringLiteral("c")}));
    // The current row "c" is already selected, so this tap takes it out again and leaves "b".
    key(Qt::Key_Return);
    EXPECT_EQ(openDialog(), nullptr) << "Enter acts as a tap, which selects while selecting";
    EXPECT_EQ(page->core().selection(), QSet<QString>({QStringLiteral("b")}));
    key(Qt::Key_Delete);
    EXPECT_EQ(listModel().items(), pageTexts({"a", "c", "d"}));
    // The current row keeps its number and not its element: it was on "c" at row 2, and after "b"
    // is gone row 2 is "d". That is why Alt+Up below moves "d".
    EXPECT_EQ(list()->currentIndex().row(), 2);

    key(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(listModel().items(), pageTexts({"a", "d", "c"}));
    EXPECT_EQ(list()->currentIndex().row(), 1) << "the current row follows the moved row";
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(listModel().items(), pageTexts({"a", "c", "d"}));
}

TEST_F(EditorPageTest, APressThatMovesIsNeitherATapNorADrag) {
    openList(pageTexts({"a", "b", "c"}));
    const QPoint at = rowRect(0).center();
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // Three times the drag distance is well past the point where a press stops being a tap, so
    // waiting out the long press must not lift the row.
    QTest::mouseMove(viewport(), at + QPoint(0, 3 * QApplication::startDragDistance()));
    tick(EditorListView::kLongPress);
    EXPECT_EQ(list()->draggedRow(), -1);
    // The release is back at the starting point. It is still no tap, so the movement in between
    // has to be remembered and not judged by where the button came up.
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
    EXPECT_EQ(openDialog(), nullptr);

    // A long press released where it started drops the row back in place.
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, at);
    tick(EditorListView::kLongPress);
    ASSERT_EQ(list()->draggedRow(), 0);
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_FALSE(page->core().isChanged());
}

TEST_F(EditorPageTest, AMouseDragScrollsTheListOnTheProgramsBarWithoutTappingOrLiftingARow) {
    QStringList many;
    // Forty rows make the list longer than its viewport, so that there is something to scroll.
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("host-%1.example").arg(i);
    openList(many);
    auto* bar = qobject_cast<CommonScrollBar*>(list()->verticalScrollBar());
    ASSERT_NE(bar, nullptr) << "the stock scroll bar";
    // The bar clamps its value to the maximum, so without this room the expected value of 150
    // could never be reached.
    ASSERT_GT(bar->maximum(), 150);
    EXPECT_EQ(bar->value(), 0);

    const QPoint at = rowRect(3).center();
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The pointer goes up by 60 and then to 150 in total. The bar must end at exactly 150, so the
    // list follows the pointer pixel for pixel and loses nothing to the distance that started the
    // drag.
    QTest::mouseMove(viewport(), at - QPoint(0, 60));
    QTest::mouseMove(viewport(), at - QPoint(0, 150));
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, at - QPoint(0, 150));
    // Waits past the long press after the release, to show that the press does not lift a row
    // late.
    tick(EditorListView::kLongPress);
    settle();
    EXPECT_EQ(bar->value(), 150);
    EXPECT_EQ(list()->draggedRow(), -1);
    EXPECT_EQ(openDialog(), nullptr) << "the drag was taken for a tap";
    EXPECT_FALSE(page->core().isChanged());

    // A long press still lifts the row, and then the pointer moves the row, not the list.
    const QPoint grab = rowRect(4).center();
    // The grab point was measured after the scroll, so it lies on row 4 where it is now. Once
    // lifted, moving down by one row height changes the order.
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, grab);
    tick(EditorListView::kLongPress);
    ASSERT_EQ(list()->draggedRow(), 4);
    QTest::mouseMove(viewport(), grab + QPoint(0, rowRect(4).height()));
    EXPECT_EQ(list()->draggedRow(), 4);
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, grab + QPoint(0, rowRect(4).height()));
    settle();
    EXPECT_TRUE(page->core().isChanged());
}

// The page may go while its dialog waits for an answer; the answer then finds nobody.
TEST_F(EditorPageTest, ThePageMayCloseWhileItsDialogIsOpen) {
    const struct {
        const char* dialog;
        bool reset;
    } cases[] = {{"add", false}, {"reset", true}};
    for (const auto& c : cases) {
        openList(pageTexts({"a", "b"}));
        // The reset button appears only after a change, so this case deletes a row before it can
        // open that dialog.
        if (c.reset) {
            tapAt(checkBoxOf(0));
            clickAction(QStringLiteral("delete"));
        }
        clickAction(QString::fromUtf8(c.dialog));
        ASSERT_NE(openDialog(), nullptr) << c.dialog;
        if (!c.reset)
            type("value", QStringLiteral("c"));
        // The guarded pointer turns null when the page is deleted, which the plain page pointer
        // cannot show.
        QPointer<EditorPage> gone = page;
        // Pops the page from under its dialog. The dialog belongs to the root view, so it stays
        // open and can still be answered.
        BaseNavigator::pop(*page);
        settle();
        ASSERT_TRUE(gone.isNull()) << c.dialog;
        // Confirming now must close the dialog without touching the deleted page.
        press(QStringLiteral("Confirm"));
        EXPECT_EQ(openDialog(), nullptr) << c.dialog;
    }
}

} // namespace
} // namespace velyn::test
