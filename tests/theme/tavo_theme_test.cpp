/*
 * Compares the themes for both brightnesses with literal colours, sizes and weights. A generated
 * colour table is the base, a few pinned roles overlay it, and component colours, text styles and
 * navigation labels are read from the finished theme. The colour tests take each theme by value,
 * so they share no state. The two font tests work on Qt's process-wide font database instead, and
 * each loads the bundled fonts before asking for a family by name.
 */
#include "theme/component_style.h"
#include "theme/scheme_tables.h"
#include "theme/tavo_theme.h"
#include "theme/typography.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace velyn {
namespace {

// One role whose colour is fixed by hand. The pointer to member lets a single loop read the same
// role from any scheme, and the name only labels a failure.
struct Pinned {
    QColor ColorScheme::*member;
    const char* name;
    QRgb dark;
    QRgb light;
};

// The roles expected to differ from the generated table. The overlay test treats a role absent
// from this list as generated, so pinning another role in the theme to a new colour fails there
// until it is added here with both values.
const Pinned kPinned[] = {
    {&ColorScheme::primary, "primary", 0xFF4D96FF, 0xFF1677FF},
    {&ColorScheme::onPrimary, "onPrimary", 0xFF10141B, 0xFFFFFFFF},
    {&ColorScheme::secondary, "secondary", 0xFF5E7259, 0xFF5E7259},
    {&ColorScheme::surface, "surface", 0xFF10141B, 0xFFF3F6FA},
    {&ColorScheme::surfaceContainerHighest, "surfaceContainerHighest", 0xFF1A1F29, 0xFFFAFBFD},
    {&ColorScheme::outline, "outline", 0xFF323A49, 0xFFD3DAE4},
    {&ColorScheme::outlineVariant, "outlineVariant", 0xFF262D3A, 0xFFE3E8EF},
    {&ColorScheme::error, "error", 0xFFD66B5C, 0xFFB54B3E},
};

// Looks at the generated tables alone, before any pinned colour is laid over them, so a gap can't
// hide behind a pinned value.
TEST(TavoTheme, GeneratedTablesHoldEveryRoleOpaque) {
    for (const Brightness b : {Brightness::dark, Brightness::light}) {
        const ColorScheme scheme = generatedScheme(b);
        for (const ColorSchemeRole& role : kColorSchemeRoles) {
            const QColor& c = scheme.*role.member;
            // A default-constructed QColor is invalid but still reports alpha 255, so the alpha
            // check alone would miss a role that was never filled in.
            EXPECT_TRUE(c.isValid()) << role.name;
            EXPECT_EQ(c.alpha(), 255) << role.name;
        }
    }
    // A dark scheme has light content on dark surfaces, a light one the reverse.
    EXPECT_GT(generatedScheme(Brightness::dark).onSurface.lightness(),
              generatedScheme(Brightness::dark).surface.lightness());
    EXPECT_LT(generatedScheme(Brightness::light).onSurface.lightness(),
              generatedScheme(Brightness::light).surface.lightness());
}

// Splits the roles in two: those in kPinned must match the literals, the others must equal the
// generated scheme of the same brightness.
TEST(TavoTheme, PinnedRolesOverlayTheGeneratedOnesAndTheRestStay) {
    for (const Brightness b : {Brightness::dark, Brightness::light}) {
        const TavoTheme theme = TavoTheme::of(b);
        const ColorScheme generated = generatedScheme(b);
        // Collects the member pointers while the pinned values are checked. Pointers to member
        // compare by the member they designate, so contains() below finds a role whatever its name
        // string says.
        QList<QColor ColorScheme::*> pinned;
        for (const Pinned& p : kPinned) {
            EXPECT_EQ((theme.scheme.*p.member).rgba(), b == Brightness::dark ? p.dark : p.light) << p.name;
            pinned.append(p.member);
        }
        for (const ColorSchemeRole& role : kColorSchemeRoles) {
            if (!pinned.contains(role.member)) {
                EXPECT_EQ(theme.scheme.*role.member, generated.*role.member) << role.name;
            }
        }
        EXPECT_EQ(theme.brightness, b);
    }
    // In each brightness the seed equals the pinned primary, 4D96FF for dark and 1677FF for light;
    // changing one without the other fails here or in the loop above.
    EXPECT_EQ(TavoTheme::dark().seed.rgba(), 0xFF4D96FFu);
    EXPECT_EQ(TavoTheme::light().seed.rgba(), 0xFF1677FFu);
}

TEST(TavoTheme, FixedColoursOfTheComponents) {
    const TavoTheme dark = TavoTheme::dark();
    const TavoTheme light = TavoTheme::light();
    EXPECT_EQ(dark.text.rgba(), 0xFFEEF2F7u);
    EXPECT_EQ(light.text.rgba(), 0xFF1B2430u);
    EXPECT_EQ(dark.page, dark.scheme.surface);
    EXPECT_EQ(light.page, light.scheme.surface);
    // Both bars carry the RGB of surfaceContainerHighest with alpha 0xF0, which is 240 of 255 or
    // about 94 percent, so they are slightly translucent.
    EXPECT_EQ(dark.navigationBar.rgba(), 0xF01A1F29u);
    EXPECT_EQ(light.navigationBar.rgba(), 0xF0FAFBFDu);
    // The indicators are built differently: the dark one is the primary at alpha 0x2E, 46 of 255
    // or about 18 percent, while the light one is an opaque tint.
    EXPECT_EQ(dark.navigationIndicator.rgba(), 0x2E4D96FFu);
    EXPECT_EQ(light.navigationIndicator.rgba(), 0xFFE8F1FFu);
    EXPECT_EQ(dark.switchTrackSelected, dark.scheme.primary);
    EXPECT_EQ(light.switchTrackSelected, light.scheme.primary);
    EXPECT_EQ(dark.inputFill.rgba(), 0xFF222836u);
    // Equality has to compare contents, since the two sides are separate objects.
    EXPECT_EQ(TavoTheme::dark(), dark) << "a new but equal theme on every call";
}

TEST(TavoTypography, TheTypeScaleReplacesAllFifteenRolesInTheTextColour) {
    const TextTheme t = TavoTypography::textTheme(Brightness::light);
    // Equality covers the whole style, so displayLarge must be largeTitle with nothing but the
    // text colour applied.
    EXPECT_EQ(t.displayLarge, TavoTypography::largeTitle().withColor(QColor::fromRgba(0xFF1B2430)));
    EXPECT_EQ(t.titleLarge.family, TavoTypography::serifFamily());
    EXPECT_EQ(t.headlineLarge.size, 22);
    EXPECT_EQ(t.titleMedium.family, QString()) << "body and labels use the default face";
    EXPECT_EQ(t.titleMedium.weight, 600);
    EXPECT_EQ(t.bodyMedium.height, 1.45);
    EXPECT_EQ(t.labelSmall.letterSpacing, 0.08);
    // Walks the roles by address, so a role that kept another colour or none at all fails; color
    // is optional, and an empty one never equals a colour.
    for (const TextStyle* role :
         {&t.displayLarge, &t.displayMedium, &t.displaySmall, &t.headlineLarge, &t.headlineMedium,
          &t.headlineSmall, &t.titleLarge, &t.titleMedium, &t.titleSmall, &t.bodyLarge, &t.bodyMedium,
          &t.bodySmall, &t.labelLarge, &t.labelMedium, &t.labelSmall})
        EXPECT_EQ(role->color, QColor::fromRgba(0xFF1B2430));
    EXPECT_EQ(TavoTypography::textTheme(Brightness::dark).bodySmall.color, QColor::fromRgba(0xFFEEF2F7));
    EXPECT_TRUE(TavoTypography::displayEm().italic);
    EXPECT_EQ(TavoTypography::title3().size, 19);
}

TEST(TavoTypography, StyleOperationsCopyWithOneChange) {
    const TextStyle body = TavoTypography::textTheme(Brightness::dark).bodyMedium;
    // adjustSize adds to the size rather than replacing it: bodyMedium is 15, so 15 + 2 gives 17.
    EXPECT_EQ(body.adjustSize(2).size, 17);
    // Only the alpha byte moves. 0xCC is 204, or 0.8 of 255, and 0x99 on the next check is 153, or
    // 0.6 of 255; the RGB stays EEF2F7.
    EXPECT_EQ(body.toLight().color->rgba(), 0xCCEEF2F7u);
    EXPECT_EQ(body.toLighter().color->rgba(), 0x99EEF2F7u);
    EXPECT_EQ(body.toBold().weight, 700);
    // Works on a copy because body is const and its colour is set; the reset reaches the branch
    // where there is no colour to fade.
    TextStyle plain = body;
    plain.color.reset();
    EXPECT_FALSE(plain.toLight().color.has_value()) << "a style without colour stays without";
    EXPECT_EQ(body.toLight().size, body.size);
}

TEST(TavoTypography, TheShippedSerifFaceLoadsAndDrawsLatinAndCyrillic) {
    // Stops the test if loading fails, because Qt would otherwise substitute another family and
    // the checks below would report on that one.
    ASSERT_TRUE(TavoTypography::loadBundledFonts());
    const QString family = TavoTypography::serifFamily();
    EXPECT_TRUE(QFontDatabase::families().contains(family));
    for (const TextStyle& style : {TavoTypography::title1(), TavoTypography::displayEm()}) {
        // QFontInfo describes the font Qt actually matched, whereas QFont would just repeat the
        // request and hide a substitution.
        const QFontInfo info(style.font());
        EXPECT_EQ(info.family(), family);
        EXPECT_EQ(info.weight(), 500);
        EXPECT_EQ(info.italic(), style.italic);
        // One face for both scripts: the shipped file holds them together.
        QTextLayout layout(QStringLiteral("Settings Настройки"), style.font());
        // glyphRuns() returns nothing until a line has been created between beginLayout() and
        // endLayout().
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // Runs are split wherever the font changes, so if Cyrillic fell back to another face it
        // would show up as a run with a different family name.
        for (const QGlyphRun& run : layout.glyphRuns())
            EXPECT_EQ(run.rawFont().familyName(), family);
    }
}

TEST(TavoTypography, TheFiguresMonospaceFaceIsShippedWithTheProgram) {
    ASSERT_TRUE(TavoTypography::loadBundledFonts());
    // From the program's own resources, whatever the machine has installed.
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/JetBrainsMono-Medium.ttf"));
    // addApplicationFont returns -1 when the file can't be loaded, and the id is needed by the two
    // calls that follow.
    ASSERT_GE(id, 0);
    EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).contains(TavoTypography::monoFamily()));
    // Drops the extra registration made above, so the lookup that follows doesn't depend on it.
    QFontDatabase::removeApplicationFont(id);
    QFont font(TavoTypography::monoFamily());
    font.setWeight(QFont::Medium);
    const QFontInfo info(font);
    EXPECT_EQ(info.family(), TavoTypography::monoFamily());
    EXPECT_TRUE(info.fixedPitch());
}

// Selection changes weight and colour but not size: 700 in the primary against 600 in the muted
// colour, both at size 10.
TEST(ComponentStyle, NavigationLabelsBySelection) {
    const TavoTheme theme = TavoTheme::light();
    const TextStyle selected = componentStyle().navigationLabel(theme, true);
    const TextStyle other = componentStyle().navigationLabel(theme, false);
    EXPECT_EQ(selected.weight, 700);
    EXPECT_EQ(selected.color, theme.scheme.primary);
    EXPECT_EQ(other.weight, 600);
    EXPECT_EQ(other.color, theme.muted);
    EXPECT_EQ(selected.size, 10);
    EXPECT_EQ(other.size, 10);
}

} // namespace
} // namespace velyn
