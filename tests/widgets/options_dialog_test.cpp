/*
 * Opens the options dialog over the fixture's host and checks what a choice returns, where the
 * list is scrolled to and what a screen reader is told. open() builds the dialog, keeps its
 * OptionsDialog in content and shows it, returning the outcome that is filled when it closes. The
 * tests then click or change a row, settle so the closing can finish, and compare the result.
 * After that the rows may be gone, so anything asked of them comes before the settling.
 */
#include "list_item_fixture.h"
#include "support/accessibility_events.h"
#include "widgets/list/delegates.h"
#include "widgets/list/options_dialog.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace velyn {
namespace {

class OptionsDialogTest : public test::PageElementTest {
protected:
    std::shared_ptr<test::Outcome<QString>> open(const QStringList& options, const QString& current) {
        const std::function<QString(const QString&)> text = [](const QString& option) { return option; };
        CommonDialog* dialog = buildOptionsDialog<QString>(QStringLiteral("Mode"), options, current, text);
        // Null if the dialog's child is of another type, and null again once it is deleted, so the
        // tests assert it before using its rows.
        content = qobject_cast<OptionsDialog*>(dialog->child());
        auto outcome = test::start(showCommonDialog<QString>(*host, dialog));
        // Lets the opening finish, so that clicks and positions apply to the dialog at rest.
        settle();
        return outcome;
    }

    static void click(QWidget* widget, QPoint at) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }

    QPointer<OptionsDialog> content;
};

TEST_F(OptionsDialogTest, ARowClosesWithItsOptionAndTheSelectedRadioItselfClearsTheChoice) {
    const QStringList options{QStringLiteral("rule"), QStringLiteral("global"), QStringLiteral("direct")};
    struct Case {
        const char* name;
        int index;
        bool onRadio;
        std::optional<QString> result;
    };
    // "global", index 1, is current. Choosing its row again returns it once more; only a click on
    // its own radio clears the choice. The radio of an option that is not selected acts like its
    // row.
    const Case cases[] = {
        {"the current option's row", 1, false, QStringLiteral("global")},
        {"another option's row", 2, false, QStringLiteral("direct")},
        {"another option's radio", 0, true, QStringLiteral("rule")},
        {"the selected radio itself", 1, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = open(options, QStringLiteral("global"));
        ASSERT_TRUE(content);
        ListItem* row = content->row(c.index);
        if (c.onRadio)
            click(row->leading(), row->leading()->rect().center());
        else
            click(row, QPoint(row->width() / 2, row->height() / 2));
        settle();
        // Clearing gives nullopt, which is also what a dialog still open would show, so done is
        // asserted first.
        ASSERT_TRUE(outcome->done);
        EXPECT_EQ(outcome->value, c.result);
    }
}

TEST_F(OptionsDialogTest, TheCurrentOptionIsSelectedAndScrolledIntoView) {
    // Sixty rows, meant to be taller than the dialog: if they all fitted, the scroll bar would
    // stay at 0 and the test would show nothing.
    QStringList options;
    for (int i = 0; i < 60; ++i)
        options.append(QStringLiteral("Option %1").arg(i));
    const auto outcome = open(options, QStringLiteral("Option 50"));
    ASSERT_TRUE(content);
    auto* radio = qobject_cast<RadioMark*>(content->row(50)->leading());
    ASSERT_NE(radio, nullptr);
    EXPECT_TRUE(radio->isSelected());
    EXPECT_FALSE(qobject_cast<RadioMark*>(content->row(0)->leading())->isSelected());

    QScrollArea* box = nullptr;
    // Climbs from the content to its nearest enclosing scroll area, since the content need not be
    // one itself.
    for (QWidget* w = content; w && !box; w = w->parentWidget())
        box = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(box, nullptr);
    EXPECT_GT(box->verticalScrollBar()->value(), 0);
    const QRect shown = box->viewport()->rect();
    // The row's rectangle in the viewport's coordinates, moved by the present scroll position.
    // contains() needs the whole row inside, not just a part.
    const QRect current(content->row(50)->mapTo(box->viewport(), QPoint(0, 0)), content->row(50)->size());
    EXPECT_TRUE(shown.contains(current)) << "the current row is visible";
    host->topLayer()->dismiss();
    settle();
    EXPECT_EQ(outcome->value, std::nullopt);
}

// The options are one set of choices under the dialog's title; each row is its option, read once as a radio
// button (the ring it paints is only its picture, no second radio and no Tab stop), and a new choice is told
// of the row.
TEST_F(OptionsDialogTest, TheOptionsAreOneGroupNamedByTheTitleWithEachRowReadOnceAsARadio) {
    const QStringList options{QStringLiteral("rule"), QStringLiteral("global"), QStringLiteral("direct")};
    const auto outcome = open(options, QStringLiteral("global"));
    ASSERT_TRUE(content);
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(content->group());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Mode"));
    // Stops the test when the count is wrong, because the loop uses each child without checking it
    // for null.
    ASSERT_EQ(group->childCount(), options.size());
    for (int i = 0; i < options.size(); ++i) {
        SCOPED_TRACE(options[i].toStdString());
        QAccessibleInterface* choice = group->child(i);
        // The accessible child is the row widget itself, in the order of the options, not
        // something inside it.
        EXPECT_EQ(choice->object(), content->row(i));
        EXPECT_EQ(choice->role(), QAccessible::RadioButton);
        EXPECT_EQ(choice->text(QAccessible::Name), options[i]);
        EXPECT_TRUE(choice->state().checkable);
        EXPECT_EQ(choice->state().checked, i == 1);
        QWidget* mark = content->row(i)->leading();
        EXPECT_NE(QAccessible::queryAccessibleInterface(mark)->role(), QAccessible::RadioButton);
        // A bit test: Qt::StrongFocus and Qt::WheelFocus contain the Tab bit too, so they would
        // fail here as well.
        EXPECT_FALSE(mark->focusPolicy() & Qt::TabFocus);
    }

    // A choice closes the dialog with it, told of the row before.
    velyn::testing::AccessibilityEventLog told;
    // The group's value is the option's index: 2 stands for "direct". The change is made on the
    // group, with no click.
    content->group()->change(RadioGroup::Value(2));
    EXPECT_TRUE(told.toldChoiceChange(content->row(2)));
    // The log is read before settle(), while the rows still exist, and the event has to name the
    // row and not its mark.
    EXPECT_FALSE(told.toldChoiceChange(content->row(2)->leading()));
    settle();
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->value, QStringLiteral("direct"));
}

} // namespace
} // namespace velyn
