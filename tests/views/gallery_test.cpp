/*
 * Checks the gallery that displays the theme's colours, type styles and icons: its lists are
 * complete and free of repeats, its sections fit their windows, and its page repaints when the
 * theme changes. The list and height tests ask the building blocks directly, while the page test
 * grabs real pixels and restores the shared theme.
 */
#include "gallery/gallery_blocks.h"
#include "gallery/gallery_page.h"

#include "l10n/app_localizations.h"
#include "theme/theme_manager.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using velyn::GallerySection;

class Gallery : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed language keeps localized text independent of the machine's locale.
        velyn::AppLocalizations::load({QStringLiteral("en"), std::nullopt, std::nullopt});
    }
};

// A set drops repeats, so its size matches the list's size exactly when no name occurs twice.
template <typename List> QSet<QString> namesOf(const List& list) {
    QSet<QString> names;
    for (const auto& entry : list)
        names.insert(entry.name);
    return names;
}

TEST_F(Gallery, ListsEveryColourRoleTypeRoleAndIconOnce) {
    const velyn::TavoTheme dark = velyn::TavoTheme::dark();
    const auto roles = velyn::gallery::colourRoles(dark);
    EXPECT_EQ(roles.size(), 34);
    EXPECT_EQ(namesOf(roles).size(), 34);
    EXPECT_EQ(roles.front().name, QStringLiteral("primary"));
    EXPECT_EQ(roles.front().colour, dark.scheme.primary);

    const auto fixed = velyn::gallery::fixedColours(dark);
    EXPECT_EQ(fixed.size(), 11);
    EXPECT_EQ(namesOf(fixed).size(), 11);

    const auto type = velyn::gallery::typeScale(dark);
    EXPECT_EQ(type.size(), 15);
    EXPECT_EQ(namesOf(type).size(), 15);
    EXPECT_EQ(velyn::gallery::serifStyles().size(), 5);

    const QStringList icons = velyn::gallery::strokeIconNames();
    EXPECT_EQ(icons.size(), 21);
    EXPECT_EQ(QSet<QString>(icons.begin(), icons.end()).size(), 21);
}

TEST_F(Gallery, WritesColoursAsEightHexDigitsWithAlpha) {
    EXPECT_EQ(velyn::gallery::colourCode(QColor::fromRgba(0xFF1677FF)), QStringLiteral("0xFF1677FF"));
    // The leading zero of the alpha byte 0F must survive, which needs padding to eight digits. An
    // invalid QColor, as in the next check, has its own word because its components would
    // otherwise read like a real colour.
    EXPECT_EQ(velyn::gallery::colourCode(QColor::fromRgba(0x0F00000A)), QStringLiteral("0x0F00000A"));
    EXPECT_EQ(velyn::gallery::colourCode(QColor()), QStringLiteral("unset"));
}

// Each section is one screenshot scene, so it must fit both layouts' windows without scrolling.
TEST_F(Gallery, EachSectionFitsTheNarrowAndTheWideWindow) {
    for (GallerySection section : velyn::allGallerySections()) {
        // A canvas with a single section reports its height for a given width without being shown.
        const velyn::GalleryCanvas canvas({section});
        EXPECT_LE(canvas.heightForWidth(420), 860) << int(section);
        EXPECT_LE(canvas.heightForWidth(1100), 760) << int(section);
    }
}

TEST_F(Gallery, PageFollowsTheThemeInEffect) {
    velyn::ThemeManager& themes = velyn::ThemeManager::instance();
    const velyn::TavoTheme before = themes.theme();
    // The page is built before either theme is set, so both grabs prove that a living page picks
    // up the change.
    velyn::GalleryPage page({GallerySection::fixedColours});
    page.resize(420, 400);

    themes.setTheme(velyn::TavoTheme::light());
    // The page is 400 high, so row 398 near the left edge should show bare page colour below the
    // content.
    EXPECT_EQ(page.grab().toImage().pixel(1, 398), velyn::TavoTheme::light().page.rgba());
    themes.setTheme(velyn::TavoTheme::dark());
    EXPECT_EQ(page.grab().toImage().pixel(1, 398), velyn::TavoTheme::dark().page.rgba());
    themes.setTheme(before);
}

} // namespace
