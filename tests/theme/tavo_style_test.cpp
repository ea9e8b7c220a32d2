/*
 * Checks the application's style by polishing widgets, giving them their preferred size and
 * reading back pixels, size hints and sub-rectangles. The style and the theme manager are shared
 * by the whole process, so the fixture installs the style once and puts the theme in a known state
 * around each test. Expected colours come from the theme itself, while sizes are written as
 * numbers that hold at a text scale of 1.0. A test may change brightness or scale on the way,
 * because the next one starts again from the dark theme.
 */
#include "theme/tavo_style.h"
#include "theme/theme_manager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOption>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velyn {
namespace {

class TavoStyleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The style stays on the application after this suite ends, so it is installed only if
        // nothing before has done so.
        if (!qobject_cast<TavoStyle*>(QApplication::style()))
            installThemeOnApplication();
    }
    void SetUp() override { ThemeManager::instance().apply(Brightness::dark, 1.0); }
    // The scale goes back to the default, not to the 1.0 of the setup, so that later suites in the
    // same process don't inherit it.
    void TearDown() override { ThemeManager::instance().apply(Brightness::dark, defaultTextScaleFactor()); }

    // The widget drawn on its own, at its preferred size, inside a themed window.
    template <typename W> static QImage shot(W& widget) {
        // Qt polishes a widget when it is first shown, and these never are. Polishing comes before
        // the size hint is read, so that the hint is the style's own.
        widget.ensurePolished();
        widget.resize(widget.sizeHint());
        return widget.grab().toImage();
    }
};

TEST_F(TavoStyleTest, WindowsTakeThePaletteOfTheThemeAndFollowItsChanges) {
    ASSERT_TRUE(qobject_cast<TavoStyle*>(QApplication::style()));
    QWidget window;
    window.ensurePolished();
    EXPECT_EQ(window.palette().color(QPalette::Window), TavoTheme::dark().page);
    EXPECT_EQ(window.palette().color(QPalette::PlaceholderText), TavoTheme::dark().muted);

    ThemeManager::instance().apply(Brightness::light, 1.0);
    // The window isn't polished again or touched in between: the change has to reach a widget that
    // already exists.
    EXPECT_EQ(window.palette().color(QPalette::Window), TavoTheme::light().page);
    EXPECT_EQ(window.palette().color(QPalette::Highlight), TavoTheme::light().scheme.primary);
}

TEST_F(TavoStyleTest, PasswordFieldsMaskWithBullets) {
    QLineEdit password;
    password.setEchoMode(QLineEdit::Password);
    password.setText(QStringLiteral("abc"));
    EXPECT_EQ(password.displayText(), QStringLiteral("\u2022\u2022\u2022"));
}

TEST_F(TavoStyleTest, FilledAndTextButtonsAndTheCompactOne) {
    QPushButton filled(QStringLiteral("Connect"));
    const QImage image = shot(filled);
    EXPECT_EQ(filled.sizeHint().height(), 40);
    // Left of the label, inside the rounded corners: the primary container.
    EXPECT_EQ(image.pixelColor(14, image.height() / 2), TavoTheme::dark().scheme.primary);

    QPushButton text(QStringLiteral("Connect"));
    text.setFlat(true);
    const QImage textImage = shot(text);
    // Six pixels in is still within the text button's side padding of 12, so the label can't be
    // what is read here.
    EXPECT_NE(textImage.pixelColor(6, textImage.height() / 2), TavoTheme::dark().scheme.primary);
    // Both buttons carry the same label, so their widths differ by the padding alone: 24 against
    // 12 on each side, 24 pixels in all. The compact button below has 8 on each side, which makes
    // it 32 narrower.
    EXPECT_EQ(filled.sizeHint().width() - text.sizeHint().width(), 2 * (24 - 12));

    QPushButton compact(QStringLiteral("Connect"));
    CommonMinFilledButtonTheme(compact);
    EXPECT_EQ(compact.sizeHint().height(), 32);
    EXPECT_EQ(filled.sizeHint().width() - compact.sizeHint().width(), 2 * (24 - 8));

    QPushButton icon;
    CommonMinIconButtonTheme(icon);
    EXPECT_EQ(icon.iconSize(), QSize(20, 20));
    // The button was themed before the scale changed and must follow without a second call. Its
    // icon grows less than the text does: 20 * 1.4 would be 28, and 24 is expected.
    ThemeManager::instance().setTextScale(1.4);
    EXPECT_EQ(icon.iconSize(), QSize(24, 24)) << "ap(20) at 1.4";
}

TEST_F(TavoStyleTest, CheckBoxesAreSwitchesInTheThemesColours) {
    QCheckBox box;
    // Lower bounds only, so the style may add room around the switch without failing here.
    EXPECT_GE(box.sizeHint().width(), 52);
    EXPECT_GE(box.sizeHint().height(), 32);
    const TavoTheme& theme = currentTheme();
    // Near the left end of the track, clear of the thumb in both states.
    const auto trackColour = [](const QImage& image) { return image.pixelColor(3, image.height() / 2); };
    EXPECT_EQ(trackColour(shot(box)), theme.switchTrackUnselected);
    box.setChecked(true);
    EXPECT_EQ(trackColour(shot(box)), theme.switchTrackSelected);
}

TEST_F(TavoStyleTest, InputsAreFilledWithPaddingAndAFocusBorder) {
    QLineEdit line;
    const QImage image = shot(line);
    EXPECT_GE(line.sizeHint().height(), line.fontMetrics().height() + 2 * 12);
    // The field is empty, so its centre shows the bare fill; any text would put glyphs under this
    // pixel.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), currentTheme().inputFill);

    QTextEdit edit;
    edit.resize(200, 100);
    edit.ensurePolished();
    const QImage editImage = edit.grab().toImage();
    EXPECT_EQ(editImage.pixelColor(100, 50), currentTheme().inputFill);
}

TEST_F(TavoStyleTest, ComboBoxesAreInputsAsHighAsTheFieldsBesideThem) {
    QLineEdit line;
    QComboBox combo;
    combo.addItems({QStringLiteral("USDT (TRC20)"), QStringLiteral("Alipay")});
    line.ensurePolished();
    const QImage image = shot(combo);
    EXPECT_EQ(combo.sizeHint().height(), line.sizeHint().height());
    // The field's fill under the text, not a filled pill in the primary colour.
    EXPECT_EQ(image.pixelColor(image.width() - 60, 3 + 1), currentTheme().inputFill);
    EXPECT_NE(image.pixelColor(image.width() / 2, image.height() / 2), currentTheme().scheme.primary);
    // The text starts at the field's padding, the chevron keeps its place at the end.
    QStyleOptionComboBox option;
    // The option is filled by hand because the combo box's own method for it is protected. The
    // rectangle is then asked of the style directly, which is more exact than searching the
    // picture for the text.
    option.initFrom(&combo);
    option.rect = combo.rect();
    option.frame = true;
    const QRect text =
        combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    EXPECT_EQ(text.left(), 14);
    // QRect::right() is the last column inside the rectangle, so the text may come up to the
    // arrow's place but not run into it.
    EXPECT_LE(text.right(), combo.width() - 14 - TavoStyle::comboArrowWidth);
}

TEST_F(TavoStyleTest, ALineEditsPrefixShowsInsideItsFieldBeforeTheText) {
    QLineEdit plain(QStringLiteral("88.20"));
    QLineEdit amount(QStringLiteral("88.20"));
    amount.setProperty(TavoStyle::prefixProperty, QStringLiteral("¥"));
    // The pictures are dropped; the calls are there to polish both fields and give them their
    // preferred size before their rectangles are read.
    shot(plain);
    shot(amount);
    QStyleOptionFrame option;
    option.initFrom(&amount);
    option.rect = amount.rect();
    option.lineWidth = 1;
    const QRect withPrefix = amount.style()->subElementRect(QStyle::SE_LineEditContents, &option, &amount);
    // The same option is used again with its line width still set, so the prefix is what sets the
    // two rectangles apart.
    option.initFrom(&plain);
    option.rect = plain.rect();
    const QRect without = plain.style()->subElementRect(QStyle::SE_LineEditContents, &option, &plain);
    // Strictly more than the width of the prefix, so at least a pixel is left between it and the
    // text.
    EXPECT_GT(withPrefix.left(),
              without.left() + amount.fontMetrics().horizontalAdvance(QStringLiteral("¥")));
    EXPECT_GT(amount.sizeHint().width(), plain.sizeHint().width());
}

} // namespace
} // namespace velyn
