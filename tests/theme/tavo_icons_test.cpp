/*
 * Checks the SVG text the icon functions build and the pictures and widgets made from it. The
 * first tests compare strings: the template, the dots' fill, the written colour and size, and the
 * defaults. The later ones go through the renderer, drawing icons to an image and counting pixels
 * of the wanted colour, since right-looking text can still draw nothing. The last two follow the
 * widget that holds an icon, through a change to another icon, in its size hint and in what it
 * paints.
 */
#include "theme/svg_icon.h"
#include "theme/tavo_icons.h"

#include <QImage>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace velyn {
namespace {

// The whole text is compared, so the line breaks, the five-space indent and the order of the
// attributes are part of what is pinned; a harmless-looking reformatting of the template fails
// here.
TEST(TavoIcons, TheTemplateIsLaidOutByteForByte) {
    const QString expected =
        QStringLiteral("<svg width=\"18.0\" height=\"18.0\" viewBox=\"0 0 24 24\" fill=\"none\"\n"
                       "     stroke=\"#1b2430\"\n"
                       "     stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n"
                       "<rect x=\"4.5\" y=\"11\" width=\"15\" height=\"9\" rx=\"2\"/>\n"
                       "<path d=\"M8 11 V8 A4 4 0 0 1 16 8 V11\"/>\n"
                       "</svg>");
    EXPECT_EQ(TavoIcons::lock().text, expected);
    EXPECT_EQ(TavoIcons::lock().size, 18);

    // The colour stands in this icon once, as the stroke, so swapping that one value gives the
    // full expected text: a colour passed in may change nothing else, neither size nor shapes.
    QString coloured = expected;
    coloured.replace(QStringLiteral("#1b2430"), QStringLiteral("#4d96ff"));
    EXPECT_EQ(TavoIcons::lock(QColor::fromRgba(0xFF4D96FF)).text, coloured);
}

TEST(TavoIcons, FilledDotsTakeTheStrokeColour) {
    const QString settings = TavoIcons::settings().text;
    // The count covers each filled dot, so one left with another colour, or with none, brings it
    // below three.
    EXPECT_EQ(settings.count(QStringLiteral("fill=\"#1b2430\"")), 3);
    EXPECT_TRUE(settings.contains(QStringLiteral("<circle cx=\"9\" cy=\"6\" r=\"2\" fill=\"#1b2430\"/>\n"
                                                 "<path d=\"M4 12 H20\"/>")));
    const QString rule = TavoIcons::ruleMode(QColor::fromRgba(0xFF00FF00)).text;
    EXPECT_EQ(rule.count(QStringLiteral("fill=\"#00ff00\"")), 3);
    // The shapes are written with a placeholder for the fill; one left unreplaced would reach the
    // renderer as an invalid colour.
    EXPECT_FALSE(rule.contains(QStringLiteral("{fill}")));
    // Bullets are dots alone, with no outline widening them.
    const QString bullets = TavoIcons::bulletList(QColor::fromRgba(0xFF00FF00)).text;
    EXPECT_EQ(bullets.count(QStringLiteral("fill=\"#00ff00\" stroke=\"none\"")), 3);
}

TEST(TavoIcons, ColourAndSizeAreWrittenInTheirShortForms) {
    struct ColourCase {
        QRgb argb;
        const char* hex;
    };
    const ColourCase colours[] = {
        {0x80FF0000, "#ff0000"}, // half-transparent red: the alpha is dropped
        {0xFF0000FF, "#0000ff"}, // zero-padded to six digits
        {0xFF000000, "#000000"},
        {0xFFABCDEF, "#abcdef"}, // lower case
    };
    for (const ColourCase& c : colours)
        EXPECT_EQ(TavoIcons::hexColor(QColor::fromRgba(c.argb)), QLatin1String(c.hex));

    struct SizeCase {
        qreal size;
        const char* text;
    };
    // A whole number keeps one decimal (18 becomes "18.0"), while a fraction is written as short
    // as it reads: 0.1 must not come out with the long tail of its binary value.
    const SizeCase sizes[] = {{18, "18.0"}, {22, "22.0"}, {14, "14.0"}, {22.5, "22.5"}, {0.1, "0.1"}};
    for (const SizeCase& c : sizes)
        EXPECT_EQ(TavoIcons::sizeText(c.size), QLatin1String(c.text));
}

TEST(TavoIcons, FixedSizesColoursAndDefaults) {
    EXPECT_EQ(TavoIcons::home().size, 22);
    EXPECT_TRUE(TavoIcons::home().text.startsWith(QStringLiteral("<svg width=\"22.0\" height=\"22.0\"")));
    // An empty colour together with a size: the caller can resize an icon without having to name
    // its default colour.
    EXPECT_EQ(TavoIcons::home(std::nullopt, 30).size, 30);
    EXPECT_EQ(TavoIcons::calendar(QColor(Qt::red)).size, 14);
    EXPECT_TRUE(TavoIcons::search().text.contains(QStringLiteral("stroke=\"#98a2b3\"")));
    EXPECT_TRUE(TavoIcons::speedTest().text.contains(QStringLiteral("fill=\"#1677ff\"")));
    EXPECT_EQ(TavoIcons::refresh(QColor(Qt::white), 16).size, 16);
}

TEST(TavoIcons, EveryIconIsValidSvgAndDrawsInItsColour) {
    const QColor red = QColor::fromRgba(0xFFFF0000);
    // The list is kept by hand, so an icon is covered by the checks below only once it is added
    // here.
    const IconSvg icons[] = {
        TavoIcons::eye(red),       TavoIcons::eyeOff(red),       TavoIcons::lock(red),
        TavoIcons::mail(red),      TavoIcons::chevronRight(red), TavoIcons::log(red),
        TavoIcons::rocket(red),    TavoIcons::calendar(red),     TavoIcons::refresh(red, 18),
        TavoIcons::globe(red, 18), TavoIcons::home(red),         TavoIcons::settings(red),
        TavoIcons::user(red),      TavoIcons::clock(red),        TavoIcons::globalMode(red),
        TavoIcons::ruleMode(red),  TavoIcons::activity(red),     TavoIcons::arrowDown(red),
        TavoIcons::arrowUp(red),
        TavoIcons::cloud(red),     TavoIcons::cloudOff(red),     TavoIcons::route(red),
        TavoIcons::earth(red),     TavoIcons::hub(red),          TavoIcons::bulletList(red),
        TavoIcons::sliders(red),   TavoIcons::appSettings(red),  TavoIcons::beetle(red),
        TavoIcons::palette(red),   TavoIcons::language(red),     TavoIcons::plane(red),
        TavoIcons::code(red),      TavoIcons::person(red),       TavoIcons::brightnessAuto(red),
        TavoIcons::sun(red),       TavoIcons::moon(red),         TavoIcons::check(red),
        TavoIcons::checkCircle(red), TavoIcons::plusCircle(red), TavoIcons::reload(red),
        TavoIcons::edit(red),      TavoIcons::logOut(red),       TavoIcons::chevronSmall(red),
        TavoIcons::block(red),     TavoIcons::alignTop(red),     TavoIcons::saveAs(red),
        TavoIcons::clearAll(red),
    };
    for (const IconSvg& icon : icons) {
        EXPECT_TRUE(QSvgRenderer(icon.text.toUtf8()).isValid()) << icon.text.toStdString();
        // At a pixel ratio of 2 the image is measured in device pixels: an icon of size 22 gives
        // 44, and a fractional size rounds up.
        const QImage image = renderIcon(icon, 2.0).toImage();
        EXPECT_EQ(image.width(), qCeil(icon.size * 2));
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Only fully opaque pixels are judged. Those at the edges of a stroke are partly
                // transparent, and reading their colour back from a premultiplied image rounds it,
                // so it may stray from the pure one.
                if (pixel.alpha() == 255) {
                    ++inked;
                    EXPECT_GT(pixel.red(), 200);
                    EXPECT_LT(pixel.green(), 50);
                }
            }
        // Without this an icon that draws nothing would pass, as the colour checks above would
        // never run.
        EXPECT_GT(inked, 0) << icon.text.toStdString();
    }
}

// The size hint must change with the icon, from 22 to 14; the widget itself is resized by hand
// here, because no layout is there to do it.
TEST(SvgIcon, TakesTheIconsSizeAndFollowsAChange) {
    SvgIcon widget(TavoIcons::home());
    EXPECT_EQ(widget.sizeHint(), QSize(22, 22));
    widget.setIcon(TavoIcons::calendar());
    EXPECT_EQ(widget.sizeHint(), QSize(14, 14));
    widget.resize(widget.sizeHint());
    const QImage shot = widget.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(14, 14));
    EXPECT_FALSE(toIcon(TavoIcons::home()).isNull());
}

// How many of a picture's pixels are inked in mostly this colour.
int inkedIn(const QImage& image, QRgb rgb) {
    // A pixel counts when it is at least half opaque and each channel is less than 60 from the
    // wanted one. For pure red that means red from 196 up and green and blue below 60, so no pixel
    // can count as both red and blue.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const QColor wanted = QColor::fromRgb(rgb);
            if (pixel.alpha() >= 128 && std::abs(pixel.red() - wanted.red()) < 60 &&
                std::abs(pixel.green() - wanted.green()) < 60 && std::abs(pixel.blue() - wanted.blue()) < 60)
                ++inked;
        }
    return inked;
}

// The two icons differ in colour as well as shape, so a picture kept from the first one would show
// up as red pixels.
TEST(SvgIcon, DrawsTheIconItHoldsNowAfterAChange) {
    SvgIcon widget(TavoIcons::home(QColor(Qt::red)));
    widget.resize(widget.sizeHint());
    widget.setIcon(TavoIcons::clock(QColor(Qt::blue)));
    QImage shot(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, so it is cleared before anything is counted in
    // it.
    shot.fill(Qt::transparent);
    // Drawing children alone leaves out the window background, which would otherwise fill the
    // image behind the icon.
    widget.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_GT(inkedIn(shot, 0xFF0000FF), 0);
    EXPECT_EQ(inkedIn(shot, 0xFFFF0000), 0);
}

} // namespace
} // namespace velyn
