/*
 * Checks the pictures for empty screens from the inside out: the recolouring of the SVG text, the
 * widget that draws it, the illustrations that put it on a star, and the block that places a
 * picture above a label. Drawn results are checked by grabbing the widget into an image and
 * looking for a theme colour in it. Widgets are given their size before they are grabbed.
 */
#include "card_test_support.h"
#include "widgets/empty/empty_illustrations.h"
#include "widgets/empty/null_status.h"
#include "widgets/empty/theme_aware_svg.h"

#include <QImage>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace velyn {
namespace {

// The colours a drawing may use, each standing for a scheme colour. The comparison is
// case-sensitive, so assets must spell them in capitals exactly like this.
const QStringList kPlaceholders{"#E8DEF8", "#6750A4", "#FDF7FF", "#C4C7C5"};
const QStringList kAssets{"assets/images/empty/log.svg", "assets/images/empty/data.svg",
                          "assets/images/empty/connection.svg"};

// Looks for an exact match including alpha. Blended pixels on antialiased edges don't count, so
// the colour has to fill at least one whole pixel.
bool imageHasColor(const QImage& image, QRgb color) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == color)
                return true;
        }
    }
    return false;
}

TEST(SvgRecolor, TheHexFormIsTheArgbValueLessItsFirstTwoDigits) {
    // The value is written in hexadecimal and loses two digits: ff10141b becomes 10141b.
    EXPECT_EQ(svgHexColor(QColor::fromRgba(0xFF10141B)), "10141b");
    EXPECT_EQ(svgHexColor(QColor::fromRgba(0xFF0000FF)), "0000ff");
    EXPECT_EQ(svgHexColor(QColor::fromRgba(0x80ABCDEF)), "abcdef");
    // No zero-padding: a nearly transparent colour loses a digit of its red instead.
    EXPECT_EQ(svgHexColor(QColor::fromRgba(0x0A112233)), "12233");
}

TEST(SvgRecolor, TheDarkSchemeReplacesEachPlaceholderAndNothingElse) {
    const ColorScheme scheme = test::distinctTheme(Brightness::dark).scheme;
    // One placeholder occurs twice, to show that each occurrence is replaced. The lower-case
    // spelling and the unrelated #123456 must come through unchanged.
    const QString asset =
        QStringLiteral(R"(<svg><rect fill="#E8DEF8"/><path stroke="#6750A4"/>)"
                       R"(<rect fill="#FDF7FF"/><line stroke="#C4C7C5"/><rect fill="#E8DEF8"/>)"
                       R"(<rect fill="#e8def8"/><rect fill="#123456"/></svg>)");
    // In the dark scheme the third and fourth placeholders become fixed colours, written out here,
    // while the first two are read from the scheme. %1 stands twice and both places are filled by
    // the same argument.
    const QString expected =
        QStringLiteral(R"(<svg><rect fill="#%1"/><path stroke="#%2"/>)"
                       R"(<rect fill="#10141b"/><line stroke="#262d3a"/><rect fill="#%1"/>)"
                       R"(<rect fill="#e8def8"/><rect fill="#123456"/></svg>)")
            .arg(svgHexColor(scheme.secondaryContainer), svgHexColor(scheme.primary));
    EXPECT_EQ(recolorSvg(asset, scheme), expected);
}

TEST(SvgRecolor, EachDrawingUsesOnlyThePlaceholdersAndRendersRecoloured) {
    const ColorScheme scheme = test::distinctTheme(Brightness::light).scheme;
    // The word boundary keeps the pattern from matching the first six digits of a longer value.
    static const QRegularExpression colorText(QStringLiteral("#[0-9A-Fa-f]{6}\\b"));
    for (const QString& asset : kAssets) {
        const std::optional<QString> text = loadAssetText(asset);
        // The text is dereferenced below, so a missing asset has to end the test here.
        ASSERT_TRUE(text) << asset.toStdString();
        for (auto match = colorText.globalMatch(*text); match.hasNext();) {
            const QString color = match.next().captured();
            EXPECT_TRUE(kPlaceholders.contains(color))
                << asset.toStdString() << " uses " << color.toStdString();
        }
        const QString recolored = recolorSvg(*text, scheme);
        for (const QString& placeholder : kPlaceholders)
            EXPECT_FALSE(recolored.contains(placeholder)) << asset.toStdString();
        // Replacing text could break the markup, so the result is also parsed as SVG.
        EXPECT_TRUE(QSvgRenderer(recolored.toUtf8()).isValid()) << asset.toStdString();
    }
}

TEST(ThemeAwareSvg, DrawsInTheThemeInEffectAndFollowsItsChanges) {
    test::ThemeScope dark(TavoTheme::dark());
    ThemeAwareSvg drawing(QStringLiteral("assets/images/empty/data.svg"));
    ASSERT_TRUE(drawing.hasDrawing());
    EXPECT_EQ(drawing.sizeHint(), QSize(200, 200));
    drawing.resize(drawing.sizeHint());
    EXPECT_TRUE(imageHasColor(drawing.grab().toImage(), TavoTheme::dark().scheme.primary.rgba()));

    // The same widget is kept while the theme changes; its next grab must show the new primary
    // colour and no pixel of the old one.
    ThemeManager::instance().setTheme(TavoTheme::light());
    const QImage light = drawing.grab().toImage();
    EXPECT_TRUE(imageHasColor(light, TavoTheme::light().scheme.primary.rgba()));
    EXPECT_FALSE(imageHasColor(light, TavoTheme::dark().scheme.primary.rgba()));
}

TEST(ThemeAwareSvg, AMissingAssetShowsTheErrorGlyph) {
    test::ThemeScope dark(TavoTheme::dark());
    ThemeAwareSvg drawing(QStringLiteral("assets/images/empty/missing.svg"));
    EXPECT_FALSE(drawing.hasDrawing());
    // Without a drawing the size hint falls from 200 to 24, the size of the glyph.
    EXPECT_EQ(drawing.sizeHint(), QSize(24, 24));
    drawing.resize(drawing.sizeHint());
    EXPECT_TRUE(imageHasColor(drawing.grab().toImage(), TavoTheme::dark().scheme.error.rgba()));
}

TEST(EmptyIllustrations, EachPictureHasItsStarAndBackground) {
    struct Expected {
        std::unique_ptr<EmptyIllustration> picture;
        qreal points;
        // A pointer to member names the scheme field and not a colour, so it can be compared with
        // the look and also be read from the scheme by scheme.*background.
        QColor ColorScheme::*background;
    };
    Expected cases[3] = {
        {std::make_unique<LogEmptyIllustration>(), 5, &ColorScheme::primaryContainer},
        {std::make_unique<DataEmptyIllustration>(), 3, &ColorScheme::secondaryContainer},
        {std::make_unique<ConnectionEmptyIllustration>(), 4, &ColorScheme::secondaryContainer},
    };
    const ColorScheme scheme = test::distinctTheme(Brightness::dark).scheme;
    test::ThemeScope theme(test::distinctTheme(Brightness::dark));
    for (const Expected& expected : cases) {
        // The case is const, but a const unique_ptr still gives access to a mutable picture, which
        // resize() needs.
        EmptyIllustration& picture = *expected.picture;
        EXPECT_EQ(picture.look().star.points, expected.points);
        EXPECT_EQ(picture.look().background, expected.background);
        EXPECT_TRUE(picture.drawing()->hasDrawing()) << picture.look().assetPath.toStdString();
        EXPECT_EQ(picture.sizeHint(), QSize(200, 200));
        picture.resize(picture.sizeHint());
        EXPECT_TRUE(imageHasColor(picture.grab().toImage(), (scheme.*expected.background).rgba()));
    }
}

TEST(NullStatus, TheBlockSitsAQuarterAboveTheCentreOfTheFreeArea) {
    test::ThemeScope theme(TavoTheme::dark());
    NullStatus status(QStringLiteral("Nothing here"), new DataEmptyIllustration);
    status.resize(400, 800);
    status.show();
    // For example, a block 240 high leaves 560 free, so its top is at 210 and its centre near 330,
    // above the middle at 400.
    const QRect block = status.blockRect();
    // Top at (free height) * (1 + alignment) / 2 with an alignment of -0.25.
    EXPECT_NEAR(block.top(), (800 - block.height()) * 0.375, 1);
    EXPECT_LT(block.center().y(), 400);
    // QRect::center() rounds to whole pixels, so the exact middle is worked out from the left edge
    // and half the width.
    EXPECT_NEAR(block.left() + block.width() / 2.0, 200, 1);
    EXPECT_EQ(status.illustration()->geometry().top(), block.top());
    EXPECT_EQ(status.illustration()->geometry().center().x(), block.center().x());
    // The picture and the gap alone take 216, so anything above that proves the label has a height
    // of its own.
    EXPECT_GT(block.height(), 200 + 16) << "the label sits 16 below the picture";
}

} // namespace
} // namespace velyn
