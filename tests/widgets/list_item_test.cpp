/*
 * Checks list rows together with the dialogs and pages they open. The delegate given to a row
 * decides what a tap does and what stands at its end; a row without one runs its own callback.
 * Most tests show a row, tap it, let the animations settle, act on the layer on top, settle again,
 * and read what the callback collected. Some delete the list while a layer is open, to check that
 * a late result reaches nobody.
 */
#include "list_item_fixture.h"
#include "theme/theme_manager.h"
#include "widgets/input_dialog.h"
#include "widgets/list/delegates.h"
#include "widgets/list/list_view.h"
#include "widgets/navigator.h"
#include "widgets/open_container/open_container.h"
#include "widgets/overlay_button.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velyn {
namespace {

TEST(GenerateSection, PutsADividerBetweenNeighboursOnly) {
    for (int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        QList<QWidget*> rows;
        for (int i = 0; i < count; ++i)
            rows.append(new QWidget);
        const QList<QWidget*> section = generateSection(rows);
        // Three rows need two dividers, so five widgets. Zero is handled apart, because the
        // formula would give -1.
        ASSERT_EQ(section.size(), count == 0 ? 0 : 2 * count - 1);
        // Rows stand at even positions and dividers at odd ones, so the section neither begins nor
        // ends with a divider.
        for (qsizetype i = 0; i < section.size(); ++i)
            EXPECT_EQ(qobject_cast<ListDivider*>(section[i]) != nullptr, i % 2 == 1);
        // These widgets were never given a parent, so the test has to delete them itself.
        qDeleteAll(section);
    }
}

class ListItemTest : public test::PageElementTest {
protected:
    // Builds a row, puts it in a list that fills the view and returns it. The row lives in that
    // list, so the returned pointer must not be used after the list is deleted.
    ListItem* showRow(const QString& title, std::shared_ptr<const Delegate> delegate,
                      std::function<void()> onTap = {}) {
        ListItem::Options options;
        options.title = ListItem::titleText(title);
        options.onTap = std::move(onTap);
        auto* row = new ListItem(options, std::move(delegate));
        list = generateListView({row}, view.get());
        // The list needs a real size before the row can be tapped, since tapRow works out its
        // position from the row's width and height.
        list->resize(view->size());
        list->show();
        flush();
        return row;
    }

    static void tapRow(ListItem* row) {
        // Near the start, on the text, away from any switch.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 3, row->height() / 2));
        // Handles pending events only. A test that waits for a dialog or page to finish opening
        // must still call settle().
        QApplication::processEvents();
    }

    // Guarded, because tests delete the list themselves while the view also owns it.
    QPointer<QScrollArea> list;
};

TEST_F(ListItemTest, TitleAndSubtitleHaveTheStandardRowsStylesInEitherTheme) {
    // The theme manager is shared by the whole program, so the theme found here is put back at the
    // end.
    const TavoTheme before = ThemeManager::instance().theme();
    for (const TavoTheme& theme : {TavoTheme::dark(), TavoTheme::light()}) {
        ThemeManager::instance().setTheme(theme);
        ListItem::Options options;
        options.title = ListItem::titleText(QStringLiteral("Auto launch"));
        options.subtitle = ListItem::subtitleText(QStringLiteral("Follow the system self startup"));
        ListItem row(options);
        // Fonts grow with the text scale, so the expected ones are made with the scale in effect.
        const qreal scale = ThemeManager::instance().textScale();
        const auto* title = row.findChild<QLabel*>(QStringLiteral("listTitle"));
        const auto* subtitle = row.findChild<QLabel*>(QStringLiteral("listSubtitle"));
        ASSERT_NE(title, nullptr);
        ASSERT_NE(subtitle, nullptr);
        EXPECT_EQ(title->font(), theme.textTheme.bodyLarge.font(scale));
        EXPECT_EQ(subtitle->font(), theme.textTheme.bodyMedium.font(scale));
        EXPECT_EQ(title->palette().color(QPalette::WindowText), theme.scheme.onSurface);
        EXPECT_EQ(subtitle->palette().color(QPalette::WindowText), theme.scheme.onSurfaceVariant);
        // If both colours were equal, the two checks above couldn't tell a title from a subtitle.
        EXPECT_NE(title->palette().color(QPalette::WindowText),
                  subtitle->palette().color(QPalette::WindowText));
    }
    ThemeManager::instance().setTheme(before);
}

TEST_F(ListItemTest, APlainRowRunsItsOwnTap) {
    int taps = 0;
    ListItem* row = showRow(QStringLiteral("About"), nullptr, [&taps] { ++taps; });
    tapRow(row);
    // Return must act like a tap, which makes two taps with the click before it.
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(row->trailing(), nullptr);
}

TEST_F(ListItemTest, ASwitchRowFlipsFromTheSwitchAndFromTheRow) {
    QList<bool> changes;
    ListItem* row =
        showRow(QStringLiteral("Auto launch"),
                std::make_shared<const SwitchDelegate>(false, [&changes](bool on) { changes.append(on); }));
    auto* control = qobject_cast<QCheckBox*>(row->trailing());
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->isChecked());

    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    // Exactly one change: a click on the switch must not count as a tap on the row too, which
    // would flip it back.
    EXPECT_EQ(changes, QList<bool>{true});
    EXPECT_TRUE(control->isChecked());

    tapRow(row);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(changes, (QList<bool>{true, false}));
    EXPECT_FALSE(control->isChecked());

    // The owner's own change of the value reaches the switch.
    row->setDelegate(
        std::make_shared<const SwitchDelegate>(true, [&changes](bool on) { changes.append(on); }));
    flush();
    // The switch is fetched again and the old pointer left alone, so the check holds whether the
    // row updates its switch or replaces it.
    EXPECT_TRUE(qobject_cast<QCheckBox*>(row->trailing())->isChecked());
}

TEST_F(ListItemTest, AnInputRowPassesTheSubmittedTextOrNoneWhenDismissed) {
    QList<std::optional<QString>> changes;
    ListItem* row = showRow(QStringLiteral("Port"),
                            std::make_shared<const InputDelegate>(
                                QStringLiteral("Port"), QStringLiteral("7890"), std::nullopt,
                                [&changes](std::optional<QString> text) { changes.append(text); }));
    tapRow(row);
    settle();
    ASSERT_NE(host->topLayer(), nullptr);
    // Closing without submitting must still call the callback, once, with no value.
    host->topLayer()->dismiss();
    settle();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], std::nullopt) << "a dismissed dialog still tells the row";

    tapRow(row);
    settle();
    auto* field = host->topLayer()->findChild<OutlinedField*>();
    ASSERT_NE(field, nullptr);
    // Replaces the whole text, so the 7890 the dialog started with is gone.
    field->editor()->setPlainText(QStringLiteral("7891"));
    auto* submit = host->topLayer()->findChild<OverlayButton*>(QStringLiteral("submit"));
    ASSERT_NE(submit, nullptr);
    // The delegate's third argument, the default, is empty here, and the reset button depends on
    // it.
    EXPECT_EQ(host->topLayer()->findChild<OverlayButton*>(QStringLiteral("reset")), nullptr)
        << "no default, no reset";
    submit->click();
    settle();
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[1], QStringLiteral("7891"));
}

TEST_F(ListItemTest, AnOptionsRowPassesTheChoiceOrNoneWhenDismissed) {
    QList<std::optional<int>> changes;
    const std::function<QString(const int&)> text = [](const int& n) { return QString::number(n); };
    ListItem* row = showRow(QStringLiteral("Level"),
                            std::make_shared<const OptionsDelegate<int>>(
                                QList<int>{1, 2, 3}, QStringLiteral("Level"), 2, text,
                                [&changes](std::optional<int> chosen) { changes.append(chosen); }));
    tapRow(row);
    settle();
    auto* dialog = host->topLayer()->findChild<OptionsDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Rows are counted from zero, so row(2) is the third option, with the value 3. The 2 given to
    // the delegate is the current value and not a position.
    tapRow(dialog->row(2));
    // Lets the first dialog close, so that the top layer found after the next tap is the second
    // dialog.
    settle();
    tapRow(row);
    settle();
    host->topLayer()->dismiss();
    settle();
    EXPECT_EQ(changes, (QList<std::optional<int>>{3, std::nullopt}));
}

TEST_F(ListItemTest, ARowThatWentWhileItsDialogWasOpenHearsNothing) {
    int changes = 0;
    ListItem* row = showRow(
        QStringLiteral("Port"),
        std::make_shared<const InputDelegate>(QStringLiteral("Port"), QStringLiteral("1"), std::nullopt,
                                              [&changes](std::optional<QString>) { ++changes; }));
    tapRow(row);
    settle();
    // Takes the row away while its dialog is still waiting for an answer. The dialog lives in the
    // overlay and outlasts it, so its result must be dropped without touching the row.
    delete list;
    host->topLayer()->dismiss();
    settle();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(host->topLayer(), nullptr);
}

// ---- Rows that open a page --------------------------------------------------------------------------------

class OpenRowTest : public ListItemTest {
protected:
    // The first function builds the page when the row is opened and the second receives its
    // result. A new page is made on each opening, and page points to the latest one.
    ListItem* showOpenRow() {
        return showRow(QStringLiteral("Hosts"),
                       std::make_shared<const OpenDelegate<int>>(
                           [this] {
                               page = new QLabel(QStringLiteral("page"));
                               page->setAutoFillBackground(true);
                               return page.data();
                           },
                           [this](std::optional<int> result) { results.append(result); }));
    }

    // Becomes null when the page is deleted, so a test can ask whether it still exists.
    QPointer<QWidget> page;
    QList<std::optional<int>> results;
};

TEST_F(OpenRowTest, OnAWideWindowTheRowPushesAFullPage) {
    // Must be set before the tap, because the window's mode decides which kind of layer opens.
    link.mobile = false;
    ListItem* row = showOpenRow();
    tapRow(row);
    settle();
    auto* pushed = topAs<PageLayer>();
    ASSERT_NE(pushed, nullptr) << "a full page, never a side sheet";
    EXPECT_EQ(pushed->page(), page.data());
    // The row keeps its place (only the covered view is hidden while the page is up).
    EXPECT_FALSE(row->tile()->isHidden()) << "the row stays in place";
    // The value given to pop is what the row's callback receives.
    BaseNavigator::pop(*page, 5);
    settle();
    EXPECT_EQ(results, (QList<std::optional<int>>{5}));
    // isVisible() also needs every ancestor to be shown, so it can be asked only now that the
    // covered view is back; isHidden() above looks at the tile alone.
    EXPECT_TRUE(row->tile()->isVisible());
}

TEST_F(OpenRowTest, OnANarrowWindowTheRowGrowsIntoThePage) {
    link.mobile = true;
    ListItem* row = showOpenRow();
    tapRow(row);
    // Only flushed and not settled, so the layer is examined while it may still be growing.
    flush();
    auto* layer = topAs<OpenContainerLayer>();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->page(), page.data());
    settle();
    EXPECT_FALSE(row->tile()->isVisible()) << "the row's place stays empty while its page is up";
    EXPECT_TRUE(page->isVisible());

    BaseNavigator::pop(*page, 7);
    settle();
    EXPECT_EQ(results, (QList<std::optional<int>>{7}));
    EXPECT_TRUE(row->tile()->isVisible());

    // Leaving by a back request gives none.
    tapRow(row);
    settle();
    // Goes through the layer and not through pop, so there is no value to pass and the callback
    // gets an empty result.
    host->topLayer()->handleBack();
    settle();
    EXPECT_EQ(results, (QList<std::optional<int>>{7, std::nullopt}));
}

TEST_F(OpenRowTest, ClosingAPageWhoseRowWentIsSafe) {
    // Both kinds of layer are tried, since each returns to its row in its own way. The list is
    // deleted in each pass, so the next one builds a new row.
    for (bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "narrow" : "wide");
        link.mobile = mobile;
        ListItem* row = showOpenRow();
        tapRow(row);
        tick(std::chrono::milliseconds(100)); // still opening
        delete list;
        // The page must outlive the list, because it belongs to the layer that shows it.
        ASSERT_TRUE(page);
        BaseNavigator::pop(*page, 1);
        settle();
        // The 1 passed to pop has no row left to go to, so it must not be recorded, yet the layer
        // still has to close.
        EXPECT_TRUE(results.isEmpty());
        EXPECT_EQ(host->topLayer(), nullptr);
    }
}

} // namespace
} // namespace velyn
