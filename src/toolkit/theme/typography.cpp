/*
 * Builds the type scale from two helpers, one for the serif titles and one for body and label
 * text. The named styles carry no colour; textTheme copies them into its roles and colours all of
 * them in a last step. The shipped faces are registered separately, and the styles refer to them
 * by family name alone.
 */
#include "theme/typography.h"

#include <QFontDatabase>

namespace velyn {

namespace {

TextStyle serif(qreal size, qreal height, qreal letterSpacing, bool italic = false) {
    TextStyle style;
    style.family = TavoTypography::serifFamily();
    style.size = size;
    style.weight = 500;
    style.height = height;
    style.letterSpacing = letterSpacing;
    style.italic = italic;
    return style;
}

// Leaves the family empty, which selects the default face.
TextStyle sans(qreal size, int weight, qreal letterSpacing, qreal height) {
    TextStyle style;
    style.size = size;
    style.weight = weight;
    style.letterSpacing = letterSpacing;
    style.height = height;
    return style;
}

} // namespace

QString TavoTypography::serifFamily() {
    return QStringLiteral("Source Serif 4");
}

const QStringList& TavoTypography::serifFallbackFamilies() {
    static const QStringList families{QStringLiteral("Songti SC"), QStringLiteral("Noto Serif CJK SC"),
                                      QStringLiteral("Source Han Serif SC"),
                                      QStringLiteral("Noto Sans CJK SC")};
    return families;
}

QString TavoTypography::monoFamily() {
    return QStringLiteral("JetBrains Mono");
}

bool TavoTypography::loadBundledFonts() {
    // The static runs the loading once and keeps its result, so a failed load is not tried again.
    static const bool loaded = [] {
        bool ok = true;
        for (const char* path : {":/fonts/SourceSerif4-Medium.ttf", ":/fonts/SourceSerif4-MediumItalic.ttf",
                                 ":/fonts/JetBrainsMono-Medium.ttf"})
            ok = QFontDatabase::addApplicationFont(QString::fromLatin1(path)) >= 0 && ok;
        return ok;
    }();
    return loaded;
}

TextStyle TavoTypography::largeTitle() {
    return serif(34, 1.08, -0.02);
}

TextStyle TavoTypography::title1() {
    return serif(28, 1.12, -0.018);
}

TextStyle TavoTypography::title2() {
    return serif(22, 1.18, -0.014);
}

TextStyle TavoTypography::title3() {
    return serif(19, 1.24, -0.01);
}

TextStyle TavoTypography::displayEm() {
    return serif(28, 1.12, -0.018, true);
}

QColor TavoTypography::textColor(Brightness brightness) {
    // The top byte is the alpha: 0xFF makes both colours opaque.
    return QColor::fromRgba(brightness == Brightness::dark ? 0xFFEEF2F7 : 0xFF1B2430);
}

TextTheme TavoTypography::textTheme(Brightness brightness) {
    TextTheme t;
    t.displayLarge = largeTitle();
    t.displayMedium = title1();
    t.displaySmall = title2();
    // Written out with the numbers of title2 but not tied to it: a change to title2 reaches
    // displaySmall alone.
    t.headlineLarge = serif(22, 1.18, -0.014);
    t.headlineMedium = t.headlineSmall = t.titleLarge = title3();
    t.titleMedium = sans(16, 600, -0.01, 1.3);
    t.titleSmall = sans(15, 500, -0.005, 1.3);
    // One line takes 15 * 1.45 = 21.75 pixels at text scale 1.
    t.bodyLarge = t.bodyMedium = sans(15, 400, -0.005, 1.45);
    t.bodySmall = sans(12, 400, 0, 1.4);
    t.labelLarge = sans(15, 500, -0.005, 1.3);
    t.labelMedium = sans(12, 500, 0.02, 1.3);
    t.labelSmall = sans(11, 500, 0.08, 1.25);
    // Runs after the roles are assigned, since each assignment replaces the whole style, colour
    // included. A role left out of the list would stay without colour.
    const QColor color = textColor(brightness);
    for (TextStyle* role :
         {&t.displayLarge, &t.displayMedium, &t.displaySmall, &t.headlineLarge, &t.headlineMedium,
          &t.headlineSmall, &t.titleLarge, &t.titleMedium, &t.titleSmall, &t.bodyLarge, &t.bodyMedium,
          &t.bodySmall, &t.labelLarge, &t.labelMedium, &t.labelSmall})
        role->color = color;
    return t;
}

} // namespace velyn
