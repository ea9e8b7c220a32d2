#pragma once

#include "models/view_state.h"
#include "theme/tavo_theme.h"

#include <QStringList>

namespace velyn {

// The program's type: a serif display face for titles, the platform's default face for body and labels.
class TavoTypography {
public:
    // The serif face shipped with the program (weight 500, upright and italic).
    static QString serifFamily();
    // Faces tried, in order, for characters the serif face lacks: the CJK serif faces of the platforms.
    static const QStringList& serifFallbackFamilies();

    // The monospace face shipped with the program for figures (weight 500).
    static QString monoFamily();

    // Registers the shipped faces with the font database; at most once per process, before the first
    // window. False when a face could not be loaded (the titles then fall back to a system serif).
    static bool loadBundledFonts();

    static TextStyle largeTitle();
    static TextStyle title1();
    static TextStyle title2();
    static TextStyle title3();
    static TextStyle displayEm();

    // All fifteen roles, in the brightness's text colour.
    static TextTheme textTheme(Brightness brightness);

    // The text colour of a brightness (also the theme's `text`).
    static QColor textColor(Brightness brightness);
};

} // namespace velyn
