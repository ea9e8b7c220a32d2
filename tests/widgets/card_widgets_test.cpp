/*
 * Tests the card family from two sides: the pure colour functions against a scheme of distinct
 * colours, and live widgets driven with synthetic mouse, key, enter, leave and help events.
 * Actions are lambdas that raise a local counter, so a test sees both whether and how often they
 * ran. Tests that depend on theme colours put a theme in effect through a scope object, and the
 * TavoCard fill is read back from pixels rendered onto a transparent image.
 */
#include "card_test_support.h"
#include "widgets/cards/common_card.h"
#include "widgets/cards/common_chip.h"
#include "widgets/cards/tavo_card.h"
#include "widgets/cards/tooltip_text.h"
#include "widgets/motion/entrance.h"

#include <QEnterEvent>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace velyn {
namespace {

using card_colors::Interaction;

// Takes the colour by value, so the scheme's own colour stays as it was. The alphas used below are
// fractions of 255: 153 is 60 percent and 204 is 80 percent.
QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

// Delivers the enter event straight to the widget, without moving a real cursor. sendEvent()
// returns after the event has been handled, so the caller can check the hover state on the next
// line.
void hover(QWidget& widget) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(&widget, &enter);
}

// ---- CommonCard ---------------------------------------------------------------------------------------

TEST(CommonCardColors, FillAndContentFollowTypeAndSelection) {
    const ColorScheme s = test::distinctScheme();
    struct Case {
        CommonCardType type;
        bool selected;
        QColor background;
        QColor foreground;
    };
    const Case cases[] = {
        {CommonCardType::plain, false, s.surfaceContainerLow, s.onSurfaceVariant},
        {CommonCardType::plain, true, s.secondaryContainer, s.onSecondaryContainer},
        {CommonCardType::filled, false, s.surfaceContainerHigh, s.onSurfaceVariant},
        {CommonCardType::filled, true, withAlpha(s.secondaryContainer, 204), s.onSecondaryContainer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << enumName(c.type) << (c.selected ? " selected" : ""));
        EXPECT_EQ(card_colors::background(s, c.type, c.selected), c.background);
        EXPECT_EQ(card_colors::foreground(s, c.type, c.selected), c.foreground);
    }
}

TEST(CommonCardColors, OnlyAPlainCardHasAnOutlineAndItBrightensWhileActive) {
    const ColorScheme s = test::distinctScheme();
    const Interaction idle;
    // Each state sets a single flag, so every one of the three must light the outline by itself.
    const Interaction states[] = {{.hovered = true}, {.focused = true}, {.pressed = true}};
    EXPECT_EQ(card_colors::border(s, CommonCardType::plain, false, idle), s.surfaceContainerHighest);
    EXPECT_EQ(card_colors::border(s, CommonCardType::plain, true, idle), s.primary);
    for (const Interaction& active : states) {
        EXPECT_EQ(card_colors::border(s, CommonCardType::plain, false, active), withAlpha(s.primary, 153));
        // Selection changes both ends: the idle outline goes from surfaceContainerHighest to full
        // primary, the active one from 153 to 204.
        EXPECT_EQ(card_colors::border(s, CommonCardType::plain, true, active), withAlpha(s.primary, 204));
        for (const bool selected : {false, true}) {
            // A filled card reports no border at all rather than a transparent colour, in every
            // combination of selection and activity.
            EXPECT_EQ(card_colors::border(s, CommonCardType::filled, selected, active), std::nullopt);
            EXPECT_EQ(card_colors::border(s, CommonCardType::filled, selected, idle), std::nullopt);
        }
    }
}

// Keeps a dark theme with distinct roles in effect for the whole test. The member outlives the
// cards a test body creates on its stack, so they are gone before the previous theme returns.
// scheme() reads the current theme at each call; its primary is the design's own colour, which
// distinctTheme() leaves in place.
class CommonCardTest : public testing::Test {
protected:
    test::ThemeScope m_theme{test::distinctTheme(Brightness::dark)};
    const ColorScheme& scheme() const { return currentTheme().scheme; }
};

TEST_F(CommonCardTest, AClickRunsTheActionOnceAndAPressDraggedAwayDoesNot) {
    int presses = 0;
    CommonCard card(new QLabel(QStringLiteral("content")), {.onPressed = [&] { ++presses; }});
    card.resize(200, 100);
    card.show();
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_EQ(presses, 1);

    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(100, 50));
    // The release goes to the card itself, but at x = 300, beyond its width of 200; the card has
    // to compare the position to tell this from a click.
    QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(300, 50));
    EXPECT_EQ(presses, 1) << "released outside the card";

    card.setFocus();
    // The count goes from 1 to 2, so Space counts once and the abandoned press has left nothing
    // behind.
    QTest::keyClick(&card, Qt::Key_Space);
    EXPECT_EQ(presses, 2);
}

TEST_F(CommonCardTest, OnlyACardAskingForItsEntranceIsPlacedInAnEntranceBox) {
    auto* still = new CommonCard(new QLabel(QStringLiteral("still")), {});
    // The pointer owns whatever withEntrance() returned: the card itself here, the box holding the
    // card further down.
    std::unique_ptr<QWidget> placedStill(withEntrance(still));
    EXPECT_EQ(placedStill.get(), still);

    auto* entering = new CommonCard(new QLabel(QStringLiteral("entering")), {.animateEntrance = true});
    std::unique_ptr<QWidget> placed(withEntrance(entering));
    auto* box = qobject_cast<motion::FadeScaleEnterBox*>(placed.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->child(), entering);
}

TEST_F(CommonCardTest, HoveringAPlainCardLightsItsOutline) {
    CommonCard card(new QLabel(QStringLiteral("content")), {.onPressed = [] {}});
    EXPECT_EQ(card.borderColor(), scheme().surfaceContainerHighest);
    hover(card);
    EXPECT_EQ(card.borderColor(), withAlpha(scheme().primary, 153));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&card, &leave);
    EXPECT_EQ(card.borderColor(), scheme().surfaceContainerHighest);
}

TEST_F(CommonCardTest, WithoutAnActionTheCardKeepsItsLookButIgnoresThePointer) {
    CommonCard card(new QLabel(QStringLiteral("content")), {.selected = true});
    card.resize(200, 100);
    card.show();
    EXPECT_EQ(card.focusPolicy(), Qt::NoFocus);
    hover(card);
    // The button is held down while the checks run, since a pressed flag would be gone again after
    // the release. Comparing with a default Interaction covers hover, focus and press at once.
    QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_EQ(card.interaction(), Interaction{});
    EXPECT_EQ(card.borderColor(), scheme().primary);
    EXPECT_EQ(card.backgroundColor(), scheme().secondaryContainer);
    QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(100, 50));
}

TEST_F(CommonCardTest, TheContentTakesTheCardsContentColour) {
    auto* label = new QLabel(QStringLiteral("content"));
    CommonCard card(label, {.type = CommonCardType::filled});
    // The colour reaches the content through the palette's WindowText role, which a QLabel uses
    // for its text, so no stylesheet or direct call on the label is needed.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), scheme().onSurfaceVariant);
    card.setSelected(true);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), scheme().onSecondaryContainer);
}

TEST_F(CommonCardTest, AHeaderStaysWhenTheContentMustShrink) {
    auto* content = new QLabel(QStringLiteral("content"));
    content->setMinimumHeight(10);
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    CommonCard card(content, {.info = Info{QStringLiteral("Traffic"), glyphs::globe}});
    ASSERT_NE(card.header(), nullptr);
    EXPECT_EQ(card.header()->title()->text(), QStringLiteral("Traffic"));
    const int headerHeight = card.header()->sizeHint().height();
    // Leaves exactly 12 for the content, which is above its minimum of 10. If the header gave up
    // even one pixel, both height checks below would fail.
    card.resize(200, headerHeight + 12);
    card.show();
    EXPECT_EQ(card.header()->height(), headerHeight);
    EXPECT_EQ(content->height(), 12);
}

// ---- TooltipText --------------------------------------------------------------------------------------

TEST(TooltipText, OnlyACutTextOffersItsWholeContent) {
    const QString text = QStringLiteral("A node name that may well be long");
    TooltipText label(text, TextStyle{.size = 14});
    // The size hint is the boundary: at that width the text still fits, and one pixel less cuts
    // it. An uncut label gives an empty tooltip, so nothing repeats what can already be read.
    const int exact = label.sizeHint().width();
    struct Case {
        int width;
        bool cut;
    };
    for (const Case c :
         {Case{exact + 40, false}, Case{exact, false}, Case{exact - 1, true}, Case{20, true}}) {
        label.resize(c.width, label.sizeHint().height());
        EXPECT_EQ(label.isCut(), c.cut) << "width " << c.width;
        EXPECT_EQ(label.tooltipText(), c.cut ? text : QString()) << "width " << c.width;
    }
}

TEST(TooltipText, TheTooltipShowsMarkupAsWritten) {
    const QString text = QStringLiteral("<b>not bold</b> & more text that is cut");
    TooltipText label(text, TextStyle{.size = 14});
    label.resize(30, label.sizeHint().height());
    label.show();
    // Sending the help event directly avoids waiting for the hover delay.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&label, &help);
    // Qt treats a tooltip that looks like markup as rich text, so the label must escape its text:
    // "<b>" has to arrive as "&lt;b&gt;" to be shown as typed.
    EXPECT_TRUE(QToolTip::text().contains(text.toHtmlEscaped())) << QToolTip::text().toStdString();
    // The tooltip is shared by the whole application, so it is taken down before another test can
    // see it.
    QToolTip::hideText();
}

// ---- CommonChip ---------------------------------------------------------------------------------------

TEST(CommonChip, ClicksRunTheActionOnlyWhereTheChipTakesThem) {
    struct Case {
        ChipType type;
        const char* where;
        bool runs;
    };
    // An action chip runs from anywhere, while a delete chip runs from its end and ignores a click
    // on its label.
    const Case cases[] = {
        {ChipType::action, "label", true},
        {ChipType::action, "end", true},
        {ChipType::delete_, "label", false},
        {ChipType::delete_, "end", true},
    };
    for (const Case& c : cases) {
        int runs = 0;
        CommonChip chip(QStringLiteral("keyword"), [&] { ++runs; }, {.type = c.type});
        chip.resize(chip.sizeHint());
        chip.show();
        // The label is hit a third of the way across, the end 14 pixels in from the right edge;
        // both are at mid height.
        const QPoint at = QString::fromLatin1(c.where) == QLatin1String("label")
                              ? QPoint(chip.width() / 3, chip.height() / 2)
                              : QPoint(chip.width() - 14, chip.height() / 2);
        QTest::mouseClick(&chip, Qt::LeftButton, {}, at);
        EXPECT_EQ(runs, c.runs ? 1 : 0) << enumName(c.type) << " chip, click on " << c.where;
    }
}

// ---- TavoCard -----------------------------------------------------------------------------------------

// The panel alone, over a transparent background.
QImage render(TavoCard& card) {
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the window's own background out, so alpha
    // outside the panel can only come from what the card paints.
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(TavoCard, TheFillFollowsTheThemeAndOnlyTheLightThemeCastsAShadow) {
    struct Case {
        TavoTheme theme;
        QRgb fill;
        bool shadow;
    };
    for (const Case& c :
         {Case{TavoTheme::dark(), 0xFF1A1F29, false}, Case{TavoTheme::light(), 0xFFFAFBFD, true}}) {
        // Declared before the card, so the card is destroyed first and the previous theme is back
        // before the next case begins.
        test::ThemeScope scope(c.theme);
        TavoCard card(new QWidget, QMargins(12, 12, 12, 12));
        card.resize(240, 120);
        const QImage image = render(card);
        const QRect panel = card.panelRect();
        EXPECT_EQ(image.pixel(panel.center()), c.fill);
        // Just below the panel's middle, where the shadow falls.
        const QRgb below = image.pixel(panel.center().x(), panel.bottom() + 3);
        // Tests for the presence of a shadow, not its strength: any alpha above zero counts.
        EXPECT_EQ(qAlpha(below) > 0, c.shadow) << (c.theme.isDark() ? "dark" : "light");
    }
}

TEST(TavoCard, ATapRunsTheActionOnlyWhenThereIsOne) {
    int taps = 0;
    TavoCard tappable(new QWidget, QMargins(4, 4, 4, 4), [&] { ++taps; });
    TavoCard plain(new QWidget, QMargins(4, 4, 4, 4));
    // Both cards get the same click; the total of 1 shows that the card without an action adds
    // nothing.
    for (TavoCard* card : {&tappable, &plain}) {
        card->resize(120, 80);
        card->show();
        QTest::mouseClick(card, Qt::LeftButton, {}, card->panelRect().center());
    }
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(plain.isTappable());
    // This point is inside the widget but outside panelRect(), in the margin kept for the shadow.
    QTest::mouseClick(&tappable, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(taps, 1) << "the shadow's margin is not the panel";
}

} // namespace
} // namespace velyn
