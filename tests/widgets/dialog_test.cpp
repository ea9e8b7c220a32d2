/*
 * Opens dialogs on the overlay host and works them as a user would, by clicks, keys and taps on
 * the barrier. start() hands back an outcome to watch: done tells whether the dialog has finished,
 * and value holds its answer, or nothing if it was dismissed. settle() runs after opening or
 * closing so that the layers are up to date before they are looked at. The tests cover sizing,
 * confirmation, stacking, the look of the input field, and the order in which validation, reset
 * and submit take effect.
 */
#include "widgets/overlay_fixture.h"

#include "theme/theme_manager.h"
#include "widgets/common_dialog.h"
#include "widgets/input_dialog.h"
#include "widgets/overlay_button.h"
#include "widgets/scroll.h"

#include <QLabel>
#include <QLayout>
#include <QScrollArea>

namespace velyn::test {
namespace {

// Turns motion off for each test, so opening and closing need no animation time, and on again
// afterwards because the switch is global. The helpers look the dialog up afresh at each call, so
// they act on whichever dialog is on top at that moment.
class DialogTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        motion::setEnabled(false);
    }
    void TearDown() override { motion::setEnabled(true); }

    // Gives null when no modal layer is on top or when its content is not a CommonDialog. button()
    // uses the result unchecked, so a dialog must be open when it is called.
    CommonDialog* openDialog() {
        auto* layer = qobject_cast<ModalLayer*>(host->topLayer());
        return layer ? qobject_cast<CommonDialog*>(layer->content()) : nullptr;
    }
    OverlayButton* button(const QString& name) { return openDialog()->findChild<OverlayButton*>(name); }
    void click(QWidget* widget) {
        // In a helper a failed ASSERT leaves only the helper; the test records the failure and
        // carries on after the call.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
        settle();
    }
    // Taps close to the view's corner, away from the dialog's own area.
    void tapBarrier() { tapOverlay(QPoint(2, 2)); }
};

TEST_F(DialogTest, TheContentBoxFollowsTheViewSize) {
    const struct {
        QSize window;
        int width;
        int maxHeight;
    } cases[] = {
        {{800, 800}, 300, 500},
        {{320, 800}, 280, 500},
        {{800, 300}, 300, 260},
    };
    // The box is 300 wide and at most 500 high, less where the view minus 40 is smaller: 320 gives
    // a width of 280, and a height of 300 gives 260.
    for (const auto& c : cases) {
        resizeView(c.window.width(), c.window.height());
        auto* tall = new QWidget;
        // Far taller than any limit, so the box is pushed against its maximum height.
        tall->setMinimumHeight(2000);
        auto outcome = start(showCommonDialog<bool>(*host, new CommonDialog(QStringLiteral("Tall"), tall)));
        settle();
        QScrollArea* box = openDialog()->contentBox();
        EXPECT_EQ(box->width(), c.width) << c.window.width() << "x" << c.window.height();
        EXPECT_LE(box->height(), c.maxHeight) << c.window.width() << "x" << c.window.height();
        EXPECT_LE(openDialog()->height(), c.window.height()) << "the dialog does not fit the view";
        // The layer has to be gone before the next round, where openDialog() must find the new
        // dialog.
        host->topLayer()->dismiss();
        settle();
        EXPECT_TRUE(outcome->done);
    }
    // A dialog already open follows a resize.
    resizeView(800, 800);
    auto* tall = new QWidget;
    tall->setMinimumHeight(2000);
    start(showCommonDialog<bool>(*host, new CommonDialog(QStringLiteral("Tall"), tall)));
    settle();
    resizeView(300, 300);
    // The view is now 300 square, and 300 - 40 = 260 undercuts both limits.
    EXPECT_EQ(openDialog()->contentBox()->width(), 260);
    EXPECT_LE(openDialog()->contentBox()->height(), 260);
}

TEST_F(DialogTest, TheConfirmationAnswersTrueFalseOrNone) {
    // The message carries markup on purpose: with the plain text format checked below, the tags
    // are shown as typed.
    auto confirmed = start(showConfirmDialog(*host, QStringLiteral("<b>Sure?</b>")));
    settle();
    EXPECT_EQ(openDialog()->title(), QStringLiteral("tip"));
    EXPECT_EQ(openDialog()->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    const QList<OverlayButton*> buttons = openDialog()->findChildren<OverlayButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Cancel"));
    click(buttons[1]);
    EXPECT_EQ(confirmed->value, std::optional<bool>(true));

    auto cancelled = start(showConfirmDialog(*host, QStringLiteral("Sure?")));
    settle();
    // Cancel comes first among the buttons. It answers false, which is distinct from the empty
    // value of a dismissed dialog.
    click(openDialog()->findChildren<OverlayButton*>().first());
    EXPECT_EQ(cancelled->value, std::optional<bool>(false));

    MessageOptions options;
    // This removes the Cancel button but does not lock the dialog: a tap on the barrier still
    // closes it, and the answer is then empty rather than false.
    options.cancelable = false;
    options.title = QStringLiteral("Update");
    auto dismissed = start(showConfirmDialog(*host, QStringLiteral("Sure?"), options));
    settle();
    EXPECT_EQ(openDialog()->findChildren<OverlayButton*>().size(), 1);
    tapBarrier();
    settle();
    EXPECT_TRUE(dismissed->done);
    EXPECT_EQ(dismissed->value, std::nullopt);
    EXPECT_EQ(host->topLayer(), nullptr);
}

TEST_F(DialogTest, AHeadingReadsInTheTitleStyleAboveTheMessageInTheBodyStyle) {
    MessageOptions options;
    options.heading = QStringLiteral("v2.0.0");
    auto shown = start(showConfirmDialog(*host, QStringLiteral("Faster connects."), options));
    settle();
    // Finds a label by its exact text, since the dialog holds more than one; null if none matches.
    const auto labelWith = [this](const QString& text) -> QLabel* {
        for (QLabel* label : openDialog()->findChildren<QLabel*>())
            if (label->text() == text)
                return label;
        return nullptr;
    };
    QLabel* heading = labelWith(QStringLiteral("v2.0.0"));
    QLabel* message = labelWith(QStringLiteral("Faster connects."));
    ASSERT_TRUE(heading && message);
    const TextTheme& styles = currentTheme().textTheme;
    // Theme styles are unscaled, so the expected fonts are built with the same text scale that the
    // program applies.
    const qreal scale = ThemeManager::instance().textScale();
    EXPECT_EQ(heading->font().pixelSize(), styles.titleMedium.font(scale).pixelSize());
    EXPECT_EQ(heading->font().weight(), styles.titleMedium.font(scale).weight());
    EXPECT_EQ(message->font().pixelSize(), styles.bodyMedium.font(scale).pixelSize());
    EXPECT_EQ(heading->textFormat(), Qt::PlainText);
    // Both positions are mapped into the dialog, as y values are comparable only within one
    // coordinate system.
    EXPECT_GT(message->mapTo(openDialog(), QPoint()).y(),
              heading->mapTo(openDialog(), QPoint(0, heading->height())).y())
        << "the message below the heading, an empty line apart";
}

TEST_F(DialogTest, EscapeClosesOnlyTheTopDialog) {
    auto lower = start(showConfirmDialog(*host, QStringLiteral("lower")));
    auto upper = start(showConfirmDialog(*host, QStringLiteral("upper")));
    settle();
    // The key goes to the top layer, and only that one may react: the lower dialog's outcome must
    // still be open afterwards.
    QTest::keyClick(host->topLayer(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(upper->done);
    EXPECT_FALSE(lower->done);
    EXPECT_EQ(upper->value, std::nullopt);
}

TEST_F(DialogTest, TheInputDialogSubmitsOnEnterWithTheUntrimmedText) {
    auto outcome = start(showInputDialog(
        *host, {QStringLiteral("Port"), QStringLiteral("7890"), std::nullopt, QStringLiteral("7890"), {}}));
    settle();
    // The initial text equals the default here, so a reset would change nothing.
    EXPECT_EQ(button(QStringLiteral("reset")), nullptr) << "reset offered for the default text";
    auto* field = openDialog()->findChild<OutlinedField*>();
    field->editor()->selectAll();
    QTest::keyClicks(field->editor(), QStringLiteral(" 8080 "));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    settle();
    // The spaces on both sides survive; trimming is left to whoever receives the text.
    EXPECT_EQ(outcome->value, std::optional<QString>(QStringLiteral(" 8080 ")));
}

TEST_F(DialogTest, TheFieldIsTheThemesFilledInputWithItsRadiusAndBorders) {
    start(showInputDialog(
        *host, {QStringLiteral("Port"), QStringLiteral("7890"), std::nullopt, QStringLiteral("7890"), {}}));
    settle();
    auto* field = openDialog()->findChild<OutlinedField*>();
    ASSERT_NE(field, nullptr);
    const TavoTheme& theme = currentTheme();
    QWidget* frame = field->editor()->parentWidget();
    EXPECT_EQ(frame->layout()->contentsMargins(), QMargins(14, 12, 14, 12));

    const auto shot = [&] { return field->grab().toImage(); };
    const QRect box = frame->geometry();
    const auto colourAt = [&](const QImage& image, QPoint at) {
        // A grabbed image is measured in device pixels, so widget coordinates are multiplied by
        // the pixel ratio before a pixel is read.
        return image.pixelColor(at * image.devicePixelRatio());
    };
    // Focused: the primary border, 1.4 wide; the input fill inside; the corner rounded by 12.
    field->editor()->setFocus();
    QImage image = shot();
    // Six pixels in is past the border but before the left margin of 14 ends, so no text can
    // colour the sample.
    EXPECT_EQ(colourAt(image, QPoint(box.left() + 6, box.center().y())), theme.inputFill);
    // The pixel next to the corner is cut off by the rounding, so it must not show the input fill.
    EXPECT_NE(colourAt(image, QPoint(box.left() + 1, box.top() + 1)), theme.inputFill);
    const QColor focusedEdge = colourAt(image, QPoint(box.left(), box.center().y()));
    // A border 1.4 wide is smoothed into its neighbours, so its pixels do not match the primary
    // colour exactly; the hue is compared, within 12 degrees.
    EXPECT_LT(std::abs(focusedEdge.hue() - theme.scheme.primary.hue()), 12);

    // Without focus: the thin outlineVariant border.
    field->editor()->clearFocus();
    host->setFocus();
    image = shot();
    const QColor edge = colourAt(image, QPoint(box.left(), box.center().y()));
    EXPECT_NE(edge.rgb(), focusedEdge.rgb());
    EXPECT_LT(std::abs(edge.red() - theme.scheme.outlineVariant.red()), 40);
    EXPECT_EQ(colourAt(image, QPoint(box.left() + 6, box.center().y())), theme.inputFill);
}

TEST_F(DialogTest, ALongTextGrowsTheFieldToItsFiveLinesThenScrollsWithTheProgramsBar) {
    start(showInputDialog(
        *host,
        {QStringLiteral("Test address"), QString(600, QLatin1Char('w')), std::nullopt, QString(), {}}));
    settle();
    auto* field = openDialog()->findChild<OutlinedField*>();
    ASSERT_NE(field, nullptr);
    // The 600 letters have no space to break at, yet they must wrap within the field to fill more
    // than five lines.
    EXPECT_EQ(field->shownLines(), 5);
    EXPECT_EQ(field->editor()->height(), 5 * field->editor()->fontMetrics().lineSpacing() + 2);
    auto* bar = qobject_cast<CommonScrollBar*>(field->editor()->verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->maximum(), 0) << "more than five lines: the rest scrolls";
}

TEST_F(DialogTest, ResetIsOfferedForAChangedTextAndGivesTheDefaultUnchecked) {
    // A validator returns a message to refuse a text and nothing to accept it. This one refuses
    // the very default, so reset can deliver it only by passing the check by.
    const TextValidator refuseDefault = [](const QString& text) -> std::optional<QString> {
        if (text == QStringLiteral("7890"))
            return QStringLiteral("taken");
        return std::nullopt;
    };
    auto outcome =
        start(showInputDialog(*host, {QStringLiteral("Port"), QStringLiteral("1234"), QStringLiteral("port"),
                                      QStringLiteral("7890"), refuseDefault}));
    settle();
    // Typing the default in does not take the button away: it was decided on opening.
    auto* field = openDialog()->findChild<OutlinedField*>();
    // Replaces the differing initial text with the default, which would hide the button if the
    // comparison were made again while typing.
    field->editor()->selectAll();
    QTest::keyClicks(field->editor(), QStringLiteral("7890"));
    EXPECT_NE(button(QStringLiteral("reset")), nullptr);
    click(button(QStringLiteral("reset")));
    EXPECT_EQ(outcome->value, std::optional<QString>(QStringLiteral("7890")));
}

TEST_F(DialogTest, AFailingCheckKeepsTheInputDialogOpenWithItsMessage) {
    const TextValidator digitsOnly = [](const QString& text) -> std::optional<QString> {
        bool ok = false;
        text.toInt(&ok);
        return ok ? std::nullopt : std::optional<QString>(QStringLiteral("digits only"));
    };
    auto outcome = start(showInputDialog(*host, {QStringLiteral("Port"), QStringLiteral("abc"), std::nullopt,
                                                 QStringLiteral("7890"), digitsOnly}));
    settle();
    auto* field = openDialog()->findChild<OutlinedField*>();
    click(button(QStringLiteral("submit")));
    // The refused submit leaves the outcome open, so the user can correct the text in the same
    // dialog.
    EXPECT_FALSE(outcome->done);
    EXPECT_EQ(field->errorText(), std::optional<QString>(QStringLiteral("digits only")));
    field->editor()->selectAll();
    QTest::keyClicks(field->editor(), QStringLiteral("42"));
    // The error clears as soon as the typed text passes, without another submit.
    EXPECT_EQ(field->errorText(), std::nullopt) << "the check does not follow the typing";
    click(button(QStringLiteral("submit")));
    EXPECT_EQ(outcome->value, std::optional<QString>(QStringLiteral("42")));
}

TEST_F(DialogTest, TheAddDialogChecksTheCallersRuleFirstThenEmptiness) {
    int callerChecks = 0;
    // Counts its runs and refuses only "dup". It accepts the empty text, so the message for an
    // empty key must come from the dialog's own check after it.
    const Field key{QStringLiteral("Key"), QString(), [&](const QString& text) -> std::optional<QString> {
                        ++callerChecks;
                        if (text == QStringLiteral("dup"))
                            return QStringLiteral("Current Key already exists");
                        return std::nullopt;
                    }};
    const Field value{QStringLiteral("Value"), QString(), {}};
    auto outcome = start(showAddDialog(*host, QStringLiteral("Add"), key, value));
    settle();
    auto* keyField = openDialog()->findChild<OutlinedField*>(QStringLiteral("key"));
    auto* valueField = openDialog()->findChild<OutlinedField*>(QStringLiteral("value"));
    click(button(QStringLiteral("confirm")));
    EXPECT_FALSE(outcome->done);
    EXPECT_GE(callerChecks, 1) << "the caller's check did not run on the empty text";
    // Both fields report at once, each message starting with the field's label, so one failing
    // field does not hide the other.
    EXPECT_EQ(keyField->errorText(), std::optional<QString>(QStringLiteral("Key cannot be empty")));
    EXPECT_EQ(valueField->errorText(), std::optional<QString>(QStringLiteral("Value cannot be empty")));

    QTest::keyClicks(keyField->editor(), QStringLiteral("dup"));
    QTest::keyClicks(valueField->editor(), QStringLiteral("1.1.1.1"));
    click(button(QStringLiteral("confirm")));
    // The value is filled in by now, so the caller's rule on the key is what keeps the dialog
    // open.
    EXPECT_EQ(keyField->errorText(), std::optional<QString>(QStringLiteral("Current Key already exists")));

    keyField->editor()->selectAll();
    QTest::keyClicks(keyField->editor(), QStringLiteral("example.com"));
    // Enter in the value field submits the dialog just as the confirm button does.
    QTest::keyClick(valueField->editor(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(outcome->value.has_value());
    // With a key the answer is a std::any holding a pair of key and value; any_cast throws if the
    // held type is another one.
    const auto pair = std::any_cast<std::pair<QString, QString>>(*outcome->value);
    EXPECT_EQ(pair.first, QStringLiteral("example.com"));
    EXPECT_EQ(pair.second, QStringLiteral("1.1.1.1"));
}

TEST_F(DialogTest, TheAddDialogWithoutAKeyGivesTheValueText) {
    auto outcome = start(showAddDialog(*host, QStringLiteral("Add"), std::nullopt,
                                       Field{QStringLiteral("Value"), QStringLiteral("a.com"), {}}));
    settle();
    EXPECT_EQ(openDialog()->findChild<OutlinedField*>(QStringLiteral("key")), nullptr);
    // Confirms the initial text untouched. Without a key the answer holds a plain QString, so
    // callers must cast according to whether they passed a key.
    click(button(QStringLiteral("confirm")));
    ASSERT_TRUE(outcome->value.has_value());
    EXPECT_EQ(std::any_cast<QString>(*outcome->value), QStringLiteral("a.com"));
}

} // namespace
} // namespace velyn::test
