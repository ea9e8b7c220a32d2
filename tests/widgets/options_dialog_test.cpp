#include "list_item_fixture.h"
#include "widgets/list/delegates.h"
#include "widgets/list/options_dialog.h"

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
        content = qobject_cast<OptionsDialog*>(dialog->child());
        auto outcome = test::start(showCommonDialog<QString>(*host, dialog));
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
        ASSERT_TRUE(outcome->done);
        EXPECT_EQ(outcome->value, c.result);
    }
}

TEST_F(OptionsDialogTest, TheCurrentOptionIsSelectedAndScrolledIntoView) {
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
    for (QWidget* w = content; w && !box; w = w->parentWidget())
        box = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(box, nullptr);
    EXPECT_GT(box->verticalScrollBar()->value(), 0);
    const QRect shown = box->viewport()->rect();
    const QRect current(content->row(50)->mapTo(box->viewport(), QPoint(0, 0)), content->row(50)->size());
    EXPECT_TRUE(shown.contains(current)) << "the current row is visible";
    host->topLayer()->dismiss();
    settle();
    EXPECT_EQ(outcome->value, std::nullopt);
}

} // namespace
} // namespace velyn
